/*
 * Updates an installation by preparing the new version in a staged folder and exchanging it with
 * the installed one by two renames, while a journal on disk records how far this got. Begin,
 * StageInstalledCopy, Swap and End are called in that order on one UpdateInPlace, and journal_
 * carries the phase and the lists between them. The journal says "swapping" before a DLL or the
 * install folder is touched, and "swapped" after the last rename. End and EndInterruptedUpdate
 * both have a plan made from the journal and the folders present, and CarryOut performs it, so an
 * ordinary roll back and one after a power cut run the same code.
 */
#include "machine/update_in_place.h"

#include <windows.h>

#include "base/file_system.h"
#include "base/install_folder_trust.h"
#include "base/path_compare.h"
#include "base/product_names.h"
#include "base/utf.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/durable_file.h"
#include "system/environment.h"
#include "system/folder_tree.h"
#include "system/install_folder.h"
#include "system/install_snapshot.h"
#include "system/linked_copy.h"

namespace zem::machine {
namespace {

using run::RecoveryPlan;
using run::RecoveryStep;
using run::UpdateEnd;
using run::UpdateJournal;
using run::UpdatePhase;
using zem::win::Trace;

// The limit holds for each DLL, not for the list: three that hang take three minutes.
constexpr DWORD kRegsvr32WaitMs = 60000;
// 1 << 20 is 1,048,576 bytes, the most that is asked for when a journal is read back.
constexpr size_t kJournalLimit = 1 << 20;

// True for a file or a folder. Any failure to read the attributes counts as absent, not just a
// missing path.
bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folders an install folder keeps whatever version is in it (the
// client's data): "Application Data;setupmodule;".
std::vector<std::wstring> KeptFolderNames() {
  std::vector<std::wstring> names;
  const std::wstring list = product::kProtectedInstallSubfolders;
  size_t start = 0;
  // Each name ends at a semicolon, so text after the last one is not taken. In "Application
  // Data;setupmodule;" the first is at 16, giving 0 to 15; the next search starts at 17 and finds
  // 28; from 29 there is none and the loop ends.
  for (size_t end; (end = list.find(L';', start)) != std::wstring::npos; start = end + 1) {
    if (end > start) names.push_back(list.substr(start, end - start));
  }
  return names;
}

// Traces just the writes that worked, so the trace lists the phases that reached the disk.
bool WriteJournal(const UpdateJournal& journal) {
  if (system::WriteFileDurably(run::JournalPathOf(journal.folder), run::FormatUpdateJournal(journal))) {
    Trace(__func__, std::wstring(L"update journal: ") + run::UpdatePhaseName(journal.phase));
    return true;
  }
  return false;
}

bool Rename(const std::wstring& from, const std::wstring& to) {
  // Write-through makes the call return after the move is on the disk, so a journal phase written
  // next cannot run ahead of it. No replace flag is given: a target that exists makes the rename
  // fail.
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    Trace(__func__, from + L" -> " + to);
    return true;
  }
  win::TraceLastError(__func__, from + L" -> " + to + L": not renamed");
  return false;
}

bool RemoveTree(const std::wstring& folder) {
  // A folder already gone counts as removed, which lets a plan be run again after it was cut
  // short.
  if (!Exists(folder)) return true;
  system::FolderTreeRemoval removal;
  removal.folder = folder;
  const system::FolderTreeResult result = system::DeleteFolderTree(removal);
  Trace(__func__, folder + L": " + std::to_wstring(result.files_removed) + L" files removed, " +
                      std::to_wstring(result.entries_left) + L" entries left");
  if (result.entries_left > 0) {
    static_cast<void>(EnumerateFolder(folder, [&folder](const std::wstring& name, bool) {
      if (name != L"." && name != L"..") Trace("RemoveTree", L"  left: " + folder + L"\\" + name);
    }));
  }
  // A folder the walk emptied but could not remove through its handle
  // (seen on a drive root that is not NTFS) goes by its name.
  if (Exists(folder) && IsEmptyFolder(folder) && !::RemoveDirectoryW(folder.c_str())) {
    win::TraceLastError(__func__, folder + L": cannot be removed");
  }
  // The answer comes from the disk, not from the counts above, so it holds whichever of the two
  // ways removed the folder.
  return !Exists(folder);
}

// regsvr32 on each DLL, waited for; a DLL that is missing is skipped.
// Nothing is loaded from a folder others may have changed (the update
// only begins in a trusted one; this holds for its end and its recovery
// too).
bool RunRegsvr32(const std::wstring& folder, const std::vector<std::wstring>& dlls, bool register_them) {
  if (dlls.empty()) return true;
  if (!system::IsTrustedCodeFolder(folder)) {
    Trace(__func__, folder + L": regsvr32 not run on " + std::to_wstring(dlls.size()) + L" DLLs there");
    return false;
  }
  // One DLL that fails does not keep the others from their turn. The callers here drop the result:
  // a failed registration stops neither a swap nor a roll back.
  bool ok = true;
  for (const std::wstring& dll : dlls) {
    const std::wstring path = folder + L"\\" + dll;
    if (!Exists(path)) continue;
    win::ScopedHandle process;
    const bool started = register_them ? system::RegisterComDll(path.c_str(), &process)
                                       : system::UnregisterComDll(path.c_str(), &process);
    DWORD code = 1;
    // The order matters: the exit code is read after the wait has succeeded, since a process still
    // running would report 259 (STILL_ACTIVE) as its code.
    const bool ended = started && process.IsValid() &&
                       ::WaitForSingleObject(process.Get(), kRegsvr32WaitMs) == WAIT_OBJECT_0 &&
                       ::GetExitCodeProcess(process.Get(), &code);
    Trace(__func__, path + (register_them ? L": registered, " : L": unregistered, ") +
                        (ended ? L"regsvr32 ended with " + std::to_wstring(code) : std::wstring(L"regsvr32 did not end")));
    if (!ended || code != 0) ok = false;
  }
  return ok;
}

// Stops at the first step that must not be passed over and returns false. The journal is deleted
// in kRemoveWorkFolder, so after an earlier stop it is still there for the next run to plan from.
bool CarryOut(const UpdateJournal& journal, const RecoveryPlan& plan) {
  Trace(__func__, journal.folder + L": " + run::DescribeRecoveryPlan(plan));
  const std::wstring folder = journal.folder;
  const std::wstring aside = run::AsideFolderOf(folder);
  for (RecoveryStep step : plan.steps) {
    switch (step) {
      case RecoveryStep::kUnregisterNew:
        static_cast<void>(RunRegsvr32(folder, journal.registered, false));
        break;
      case RecoveryStep::kCarryAcross:
        for (const std::wstring& name : journal.carried) {
          const std::wstring in_folder = folder + L"\\" + name, in_aside = aside + L"\\" + name;
          // Moves what is still aside and skips what has arrived. If a cut came after "Application
          // Data" and before "setupmodule", a second pass renames the second alone.
          if (Exists(in_aside) && !Exists(in_folder) && !Rename(in_aside, in_folder)) return false;
        }
        break;
      case RecoveryStep::kCarryBack:
        for (const std::wstring& name : journal.carried) {
          const std::wstring in_folder = folder + L"\\" + name, in_aside = aside + L"\\" + name;
          // The same move the other way. The client's data has to be out of the new folder before
          // kRemoveNewFolder deletes that, or it would go with it.
          if (Exists(in_folder) && !Exists(in_aside) && !Rename(in_folder, in_aside)) return false;
        }
        break;
      case RecoveryStep::kRemoveNewFolder:
        if (!RemoveTree(folder)) return false;  // the old version cannot go back yet
        break;
      case RecoveryStep::kPutOldBack:
        // Needs the install folder's name to be free, as Rename does not replace.
        if (!Rename(aside, folder)) return false;
        break;
      case RecoveryStep::kRestoreRecords:
        // A record that cannot be put back is traced; the rest still goes on.
        static_cast<void>(system::RestoreInstallSnapshot(run::RecordsPathOf(folder)));
        break;
      case RecoveryStep::kRegisterOld:
        // The journal keeps these names relative to the folder, so they are looked up in whichever
        // version stands there now.
        static_cast<void>(RunRegsvr32(folder, journal.unregistered, true));
        break;
      case RecoveryStep::kRemoveStaged:
        if (!RemoveTree(run::StagedFolderOf(folder))) return false;
        break;
      case RecoveryStep::kRemoveAside:
        if (!RemoveTree(aside)) return false;
        break;
      case RecoveryStep::kRemoveWorkFolder: {
        const std::wstring work = run::UpdateWorkFolderOf(folder);
        ::DeleteFileW(run::RecordsPathOf(folder).c_str());
        ::DeleteFileW((run::JournalPathOf(folder) + L".new").c_str());
        // The journal goes last: until then a later run finds it and ends
        // the update the same way.
        if (!::DeleteFileW(run::JournalPathOf(folder).c_str()) && Exists(run::JournalPathOf(folder))) {
          win::TraceLastError(__func__, L"the update journal cannot be deleted");
          return false;
        }
        // Not a failure, as the journal is gone by now. EndInterruptedUpdate takes a work folder
        // without a journal for an update that never began and tries to remove it again.
        if (!RemoveTree(work)) Trace(__func__, work + L": left behind");
        break;
      }
    }
  }
  return true;
}

// The phase alone cannot tell how far the renames got. At "swapping", folder and staged mean none
// was done, staged and aside without folder mean the first was, folder and aside mean both were.
run::UpdateFolders FoldersOf(const std::wstring& folder) {
  run::UpdateFolders folders;
  folders.folder_exists = Exists(folder);
  folders.staged_exists = Exists(run::StagedFolderOf(folder));
  folders.aside_exists = Exists(run::AsideFolderOf(folder));
  return folders;
}

}  // namespace

// Until the last lines set open_, the other calls refuse to work, so a failed Begin needs no End.
bool UpdateInPlace::Begin(const UpdateJournal& journal) {
  journal_ = journal;
  journal_.phase = UpdatePhase::kStaging;
  const std::wstring work = run::UpdateWorkFolderOf(journal_.folder);
  // A work folder that is there may hold the journal and snapshot of an unfinished update; writing
  // over them would lose the way back.
  if (Exists(work)) {
    Trace(__func__, work + L": is there already; no update in place");
    return false;
  }
  std::vector<std::wstring> created;
  const InstallFolderPrep prep = system::PrepareInstallFolder(work, true, &created);
  if (!IsUsable(prep) || !Exists(work)) {
    Trace(__func__, work + L": cannot be made");
    // Goes from the end of the list, because RemoveDirectoryW takes only empty folders: one made
    // inside another has to go first.
    for (auto it = created.rbegin(); it != created.rend(); ++it) ::RemoveDirectoryW(it->c_str());
    return false;
  }
  // The snapshot comes first, so that a journal on the disk implies the records a roll back
  // restores from.
  if (!system::CaptureInstallSnapshot(journal_.folder, run::RecordsPathOf(journal_.folder)) ||
      !WriteJournal(journal_)) {
    Trace(__func__, L"the records or the journal could not be written: no update in place");
    static_cast<void>(RemoveTree(work));
    return false;
  }
  open_ = true;
  Trace(__func__, L"update in place of " + journal_.folder + L" begun");
  return true;
}

bool UpdateInPlace::StageInstalledCopy(const std::vector<std::wstring>& skip) {
  if (!open_) return false;
  // Hard links share their content with the installed files, so a file to be written anew belongs
  // in |skip|: writing into its link would change the installed version as well.
  return system::CopyFolderAsLinks(journal_.folder, run::StagedFolderOf(journal_.folder), skip).ok;
}

bool UpdateInPlace::Swap(const std::vector<std::wstring>& unregister) {
  if (!open_) return false;
  const std::wstring folder = journal_.folder;
  const std::wstring staged = run::StagedFolderOf(folder), aside = run::AsideFolderOf(folder);
  journal_.carried.clear();
  for (const std::wstring& name : KeptFolderNames()) {
    // A name the staged folder has already is not carried, as its rename would meet an existing
    // target and fail the swap.
    if (Exists(folder + L"\\" + name) && !Exists(staged + L"\\" + name)) journal_.carried.push_back(name);
  }
  // The DLLs unregistered here are kept relative to the folder, as the
  // journal keeps them.
  const std::vector<std::wstring> relative = run::RelativeTo(folder, unregister);
  // Added to the names the journal given to Begin may hold already, not put in their place.
  journal_.unregistered.insert(journal_.unregistered.end(), relative.begin(), relative.end());
  journal_.phase = UpdatePhase::kSwapping;
  // When this fails, no DLL has been unregistered and no folder renamed.
  if (!WriteJournal(journal_)) return false;
  // Has to come before the renames: the paths are built on the install folder, which holds the old
  // version just until then.
  static_cast<void>(RunRegsvr32(folder, relative, false));
  // Between the two renames nothing bears the install folder's name. If the first fails, the
  // second is not tried.
  if (!Rename(folder, aside) || !Rename(staged, folder)) return false;
  for (const std::wstring& name : journal_.carried) {
    if (!Rename(aside + L"\\" + name, folder + L"\\" + name)) return false;
  }
  journal_.phase = UpdatePhase::kSwapped;
  return WriteJournal(journal_);
}

UpdateEnd UpdateInPlace::End(bool ended_well) {
  if (!open_) return UpdateEnd::kFinished;
  // Cleared before the work starts, so a second End does nothing, even if this one cannot carry
  // out its plan.
  open_ = false;
  // Only a swapped update can end well; anything earlier rolls back.
  if (ended_well && journal_.phase == UpdatePhase::kSwapped) {
    // The decision goes to the journal before CarryOut removes anything, so that a run cut short
    // in between leaves it for the next one to read.
    journal_.phase = UpdatePhase::kCommitted;
    if (!WriteJournal(journal_)) Trace(__func__, L"the journal could not be committed");
  }
  const RecoveryPlan plan = run::PlanUpdateEnd(journal_, FoldersOf(journal_.folder));
  if (!CarryOut(journal_, plan)) Trace(__func__, L"the update could not be ended now; the next run ends it");
  // Tells which end was planned, not whether each step of it was done; what remains is left to
  // EndInterruptedUpdate.
  return plan.end;
}

// Each check comes before anything is changed, and a doubtful work folder is left as it is. The
// plan and its steps are reached only with a journal that parses and names |folder|.
InterruptedUpdate EndInterruptedUpdate(const std::wstring& folder, bool removal_follows) {
  if (folder.empty()) return InterruptedUpdate::kNone;
  const std::wstring work = run::UpdateWorkFolderOf(folder);
  if (!Exists(work)) return InterruptedUpdate::kNone;
  // Only administrators can have made it: inside Program Files, or
  // admin-only, with no link on the way.
  if (DecideInstallFolderUse(system::ReadInstallFolderFacts(work)) != InstallFolderUse::kUseAsIs) {
    Trace(__func__, work + L": not made by an installer; left alone");
    return InterruptedUpdate::kLeftAlone;
  }
  std::string text;
  UpdateJournal journal;
  if (!system::ReadSmallFile(run::JournalPathOf(folder), kJournalLimit, &text)) {
    // A journal that is there but cannot be read may describe a half-done swap, so it must not be
    // treated like a missing one, where removing the work folder is enough.
    if (Exists(run::JournalPathOf(folder))) {
      Trace(__func__, work + L": its journal cannot be read; left alone");
      return InterruptedUpdate::kLeftAlone;
    }
    // An update cut short before its journal was written changed nothing
    // yet: only its work folder is there.
    Trace(__func__, work + L": an update that never began; removed");
    return RemoveTree(work) ? InterruptedUpdate::kRolledBack : InterruptedUpdate::kFailed;
  }
  if (!run::ParseUpdateJournal(text, &journal) || !PathsEqual(journal.folder, folder)) {
    Trace(__func__, work + L": its journal is not one of this folder's; left alone");
    return InterruptedUpdate::kLeftAlone;
  }
  // Paths that compare as equal may still be spelled differently; from here on they are built from
  // the caller's spelling.
  journal.folder = folder;
  Trace(__func__, folder + L": an update was cut short at \"" + run::UpdatePhaseName(journal.phase) + L"\"");
  const RecoveryPlan plan = removal_follows ? run::PlanUpdateEndBeforeRemoval(journal, FoldersOf(folder))
                                            : run::PlanUpdateEnd(journal, FoldersOf(folder));
  // Here a failed step does show in the result, unlike in End, which traces it.
  if (!CarryOut(journal, plan)) return InterruptedUpdate::kFailed;
  return plan.end == UpdateEnd::kFinished ? InterruptedUpdate::kFinished : InterruptedUpdate::kRolledBack;
}

const wchar_t* DescribeInterruptedUpdate(InterruptedUpdate result) {
  switch (result) {
    case InterruptedUpdate::kNone: return L"no update was cut short";
    case InterruptedUpdate::kRolledBack: return L"an update cut short was rolled back";
    case InterruptedUpdate::kFinished: return L"an update cut short was finished";
    case InterruptedUpdate::kLeftAlone: return L"a work folder that is not ours was left alone";
    case InterruptedUpdate::kFailed: return L"an update cut short could not be ended; the next run tries again";
  }
  // Reached just by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new value lacks its text.
  return L"?";
}

}  // namespace zem::machine
