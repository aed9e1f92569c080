// An update in place: the new version is written beside the installed one,
// then the two folders trade places, and until the run has ended well the
// old version can always be put back. A journal beside the install folder
// says how far the run got, so that the next installer or uninstaller,
// after a kill or a power cut, ends the update in one of two states: the
// old version complete, or the new one.
//
// The folders, all beside the install folder F on its volume:
//   F.zem-update           the update's work folder (the install folder's security)
//   F.zem-update\journal   this journal (UTF-8 lines, replaced whole and flushed)
//   F.zem-update\records   the records and links as they were (the machine's snapshot)
//   F.zem-update\new        the staged new version
//   F.zem-update\old        the old version, once the swap has moved it aside
//
// The phases, each written before the step it names begins:
//   staging    the new version is written into "new"; F is untouched (an
//              incremental update has unregistered its listed DLLs)
//   swapping   the old version's DLLs are unregistered, F moves to "old"
//              and "new" to F, the kept folders (user data) move across
//   swapped    the new version is in F: DLLs, records, links, runtime
//   committed  the run ended well; "old" only waits to be deleted
//
// Before "committed" the update is rolled back; from it on, finished.
// Only the phase and the lists are read from the journal: every path is
// made from the install folder, so a journal cannot name other folders.
//
// Portable: text and decisions; the machine carries the steps out.
#pragma once

#include <string>
#include <vector>

namespace zem::run {

enum class UpdatePhase { kStaging, kSwapping, kSwapped, kCommitted };

struct UpdateJournal {
  UpdatePhase phase = UpdatePhase::kStaging;
  // The install folder, as the run named it.
  std::wstring folder;
  // DLLs (relative to the install folder) of the old version that the run
  // unregistered or will unregister: registered again when it is put back.
  std::vector<std::wstring> unregistered;
  // DLLs of the new version the run registers: unregistered again before
  // the new version is removed.
  std::vector<std::wstring> registered;
  // The kept folders (user data, "Application Data") the swap carried from
  // the old version into the new one: carried back on a roll back.
  std::vector<std::wstring> carried;
};

[[nodiscard]] const wchar_t* UpdatePhaseName(UpdatePhase phase);

// |paths| that lie below |folder|, relative to it (others are left out).
[[nodiscard]] std::vector<std::wstring> RelativeTo(const std::wstring& folder, const std::vector<std::wstring>& paths);

// The folders and files of an update of |folder| (no trailing backslash).
[[nodiscard]] std::wstring UpdateWorkFolderOf(const std::wstring& folder);
[[nodiscard]] std::wstring StagedFolderOf(const std::wstring& folder);
[[nodiscard]] std::wstring AsideFolderOf(const std::wstring& folder);
[[nodiscard]] std::wstring JournalPathOf(const std::wstring& folder);
[[nodiscard]] std::wstring RecordsPathOf(const std::wstring& folder);

// The journal as text, and back. Parsing is strict: an unknown phase, a
// missing folder or a line of no known kind gives false (the file is not
// a journal of ours, and nothing is done from it).
[[nodiscard]] std::string FormatUpdateJournal(const UpdateJournal& journal);
[[nodiscard]] bool ParseUpdateJournal(const std::string& text, UpdateJournal* journal);

// What the disk shows when an update is to be ended.
struct UpdateFolders {
  bool folder_exists = false;  // F
  bool staged_exists = false;  // F.zem-update\new
  bool aside_exists = false;   // F.zem-update\old
};

enum class RecoveryStep {
  kUnregisterNew,       // regsvr32 /u on the new version's DLLs in F
  kCarryBack,           // the carried kept folders go from F back into "old"
  kRemoveNewFolder,     // F, which holds the new version or a part of it
  kPutOldBack,          // "old" becomes F again
  kRestoreRecords,      // the records and links of the snapshot
  kRegisterOld,         // regsvr32 on the old version's DLLs, in F
  kRemoveStaged,        // the staged folder
  kRemoveAside,         // the old version's folder
  kRemoveWorkFolder,    // the journal, the snapshot, and the work folder
  kCarryAcross,         // the carried kept folders still in "old" go into F
};

enum class UpdateEnd { kRolledBack, kFinished };

struct RecoveryPlan {
  UpdateEnd end = UpdateEnd::kRolledBack;
  std::vector<RecoveryStep> steps;
};

// The steps that end an update whose journal reads |journal|, given what
// the disk shows. A run that fails or is cancelled ends its own update the
// same way, so a roll back after a kill and one at a cancel are one path.
// Every step may be repeated: a plan cut short is planned again from the
// journal and the disk, and ends the same way.
[[nodiscard]] RecoveryPlan PlanUpdateEnd(const UpdateJournal& journal, const UpdateFolders& folders);

// The end of an update cut short when the uninstaller is about to remove
// the installation: whichever version the install folder holds stays for
// the removal (the running uninstaller is one of its files, so it could
// neither be removed nor renamed), the other one goes, and the kept
// folders (the client's data, which a removal keeps) end up in the install
// folder. When the install folder is missing (cut between the two renames
// of the swap) the old version is put back first.
[[nodiscard]] RecoveryPlan PlanUpdateEndBeforeRemoval(const UpdateJournal& journal, const UpdateFolders& folders);

[[nodiscard]] const wchar_t* RecoveryStepName(RecoveryStep step);

// The plan as one log line: "rolled back: remove the staged folder, ...".
[[nodiscard]] std::wstring DescribeRecoveryPlan(const RecoveryPlan& plan);

}  // namespace zem::run
