/*
 * Keeps the record that lets an interrupted update be finished or undone. The path functions place
 * a work folder beside the install folder, holding the staged new version, the old version set
 * aside, the journal and the saved records. FormatUpdateJournal and ParseUpdateJournal turn the
 * journal into text and back, and the two planners combine it with which folders exist to list
 * recovery steps. The planners touch no files; the order of their steps is what keeps data from
 * being lost.
 */
#include "run/update_journal.h"

#include "base/path_compare.h"
#include "base/utf.h"

namespace zem::run {
namespace {

// The parser wants this line exactly, so changing it makes journals already on disk unreadable.
constexpr char kFirstLine[] = "zem-update 1";

struct PhaseName {
  UpdatePhase phase;
  const char* text;
};
// The writer and the parser share this table, so the words are part of the journal's format.
constexpr PhaseName kPhaseNames[] = {{UpdatePhase::kStaging, "staging"},
                                     {UpdatePhase::kSwapping, "swapping"},
                                     {UpdatePhase::kSwapped, "swapped"},
                                     {UpdatePhase::kCommitted, "committed"}};

// A trailing backslash would put the work folder inside the install folder: "C:\App\" has to give
// "C:\App.zem-update", not "C:\App\.zem-update". A single character is left as it is.
std::wstring WithoutTrailingBackslashes(std::wstring folder) {
  while (folder.size() > 1 && folder.back() == L'\\') folder.pop_back();
  return folder;
}

void AddLines(std::string* text, const char* key, const std::vector<std::wstring>& values) {
  for (const std::wstring& value : values) *text += std::string(key) + "=" + WideToUtf8(value) + "\n";
}

// A value may not hold a line break; a list entry must stay inside the
// install folder (no drive, no root, no walking up).
bool IsRelativeEntry(const std::wstring& entry) {
  // Refusing a colon anywhere rules out drives and also NTFS stream names such as "a.dll:x".
  if (entry.empty() || entry[0] == L'\\' || entry[0] == L'/' || entry.find(L':') != std::wstring::npos) return false;
  size_t start = 0;
  // The test is <= so that a trailing separator is caught: for "bin\" start reaches 4, the size,
  // and the empty last part is refused.
  while (start <= entry.size()) {
    size_t end = entry.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = entry.size();
    const std::wstring part = entry.substr(start, end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

const wchar_t* UpdatePhaseName(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::kStaging: return L"staging";
    case UpdatePhase::kSwapping: return L"swapping";
    case UpdatePhase::kSwapped: return L"swapped";
    case UpdatePhase::kCommitted: return L"committed";
  }
  return L"?";
}

// Paths not below |folder| are dropped without notice, so the result can be shorter than |paths|.
// With the base "C:\App" (6 characters), "C:\App\bin\a.dll" is cut at 7, past the separator, and
// gives "bin\a.dll".
std::vector<std::wstring> RelativeTo(const std::wstring& folder, const std::vector<std::wstring>& paths) {
  const std::wstring base = WithoutTrailingBackslashes(folder);
  std::vector<std::wstring> relative;
  for (const std::wstring& path : paths) {
    if (IsPathBelowFolder(path, base)) relative.push_back(path.substr(base.size() + 1));
  }
  return relative;
}

std::wstring UpdateWorkFolderOf(const std::wstring& folder) {
  return WithoutTrailingBackslashes(folder) + L".zem-update";
}
std::wstring StagedFolderOf(const std::wstring& folder) { return UpdateWorkFolderOf(folder) + L"\\new"; }
std::wstring AsideFolderOf(const std::wstring& folder) { return UpdateWorkFolderOf(folder) + L"\\old"; }
std::wstring JournalPathOf(const std::wstring& folder) { return UpdateWorkFolderOf(folder) + L"\\journal"; }
std::wstring RecordsPathOf(const std::wstring& folder) { return UpdateWorkFolderOf(folder) + L"\\records"; }

// Values are written unchecked; the rules are applied on reading, so a journal with an empty
// folder can be written but will not parse.
std::string FormatUpdateJournal(const UpdateJournal& journal) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const PhaseName& name : kPhaseNames) {
    if (name.phase == journal.phase) text += std::string("phase=") + name.text + "\n";
  }
  text += "folder=" + WideToUtf8(journal.folder) + "\n";
  AddLines(&text, "unregistered", journal.unregistered);
  AddLines(&text, "registered", journal.registered);
  AddLines(&text, "carried", journal.carried);
  text += "end\n";
  return text;
}

// Strict on purpose of recovery: one unknown key, bad entry or repeated phase or folder refuses
// the whole text. |journal| is assigned only on success, so a caller's value survives a failure.
// Keys may come in any order between the first line and "end".
bool ParseUpdateJournal(const std::string& text, UpdateJournal* journal) {
  UpdateJournal parsed;
  bool phase_seen = false, ended = false;
  size_t start = 0, number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;  // a line cut short: not a whole journal
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number++ == 0) {
      if (line != kFirstLine) return false;
      continue;
    }
    // Nothing may follow "end", not even a blank line.
    if (ended) return false;
    if (line == "end") {
      ended = true;
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = line.substr(0, equals);
    // Only the first equals sign splits the line, so a path may contain others.
    const std::wstring value = Utf8ToWide(line.substr(equals + 1));
    if (key == "phase") {
      bool known = false;
      for (const PhaseName& name : kPhaseNames) {
        if (line.compare(equals + 1, std::string::npos, name.text) == 0) {
          parsed.phase = name.phase;
          known = true;
        }
      }
      if (!known || phase_seen) return false;
      phase_seen = true;
    } else if (key == "folder") {
      if (value.empty() || !parsed.folder.empty()) return false;
      parsed.folder = value;
    } else if (key == "unregistered" || key == "registered" || key == "carried") {
      if (!IsRelativeEntry(value)) return false;
      (key == "unregistered" ? parsed.unregistered : key == "registered" ? parsed.registered : parsed.carried)
          .push_back(value);
    } else {
      return false;
    }
  }
  // The last line written is "end": a journal without it was cut short.
  if (!phase_seen || parsed.folder.empty() || !ended) return false;
  *journal = std::move(parsed);
  return true;
}

// Only a committed update is finished; any earlier phase is rolled back. With phase kSwapped, all
// folders present and all lists filled, the steps are: unregister new, carry back, remove new, put
// old back, restore records, register old, remove staged, remove work folder.
RecoveryPlan PlanUpdateEnd(const UpdateJournal& journal, const UpdateFolders& folders) {
  RecoveryPlan plan;
  std::vector<RecoveryStep>& steps = plan.steps;
  using S = RecoveryStep;
  if (journal.phase == UpdatePhase::kCommitted) {
    plan.end = UpdateEnd::kFinished;
    if (folders.aside_exists) steps.push_back(S::kRemoveAside);
    if (folders.staged_exists) steps.push_back(S::kRemoveStaged);
    steps.push_back(S::kRemoveWorkFolder);
    return plan;
  }
  plan.end = UpdateEnd::kRolledBack;
  const bool swap_begun = journal.phase != UpdatePhase::kStaging;
  if (swap_begun && folders.aside_exists) {
    // The old version is aside: whatever the install folder holds is the
    // new version, or a part of it.
    if (folders.folder_exists) {
      // Unregistering comes first because it needs the new DLLs still in place.
      if (journal.phase == UpdatePhase::kSwapped && !journal.registered.empty()) steps.push_back(S::kUnregisterNew);
      // The kept folders must leave the new version before it is removed, or they would go with
      // it.
      if (!journal.carried.empty()) steps.push_back(S::kCarryBack);
      steps.push_back(S::kRemoveNewFolder);
    }
    steps.push_back(S::kPutOldBack);
  }
  // Records change only once the swap has begun; putting them back is
  // harmless before.
  if (swap_begun) steps.push_back(S::kRestoreRecords);
  // This follows kPutOldBack, since the old DLLs must be back at their paths before they are
  // registered.
  if (!journal.unregistered.empty()) steps.push_back(S::kRegisterOld);
  if (folders.staged_exists) steps.push_back(S::kRemoveStaged);
  // The work folder goes last because the journal, the saved records and the old version all have
  // their paths inside it.
  steps.push_back(S::kRemoveWorkFolder);
  return plan;
}

// The phase is not consulted: whatever version is in the install folder stays, and the old one is
// put back only when that folder is missing. No step here touches records or DLL registration.
RecoveryPlan PlanUpdateEndBeforeRemoval(const UpdateJournal& journal, const UpdateFolders& folders) {
  RecoveryPlan plan;
  plan.end = UpdateEnd::kFinished;
  std::vector<RecoveryStep>& steps = plan.steps;
  using S = RecoveryStep;
  if (!folders.folder_exists && folders.aside_exists) {
    plan.end = UpdateEnd::kRolledBack;
    steps.push_back(S::kPutOldBack);
  } else if (folders.aside_exists) {
    // Carrying across comes before the old version is removed, as kept folders may still be in it.
    if (!journal.carried.empty()) steps.push_back(S::kCarryAcross);
    steps.push_back(S::kRemoveAside);
  }
  if (folders.staged_exists) steps.push_back(S::kRemoveStaged);
  steps.push_back(S::kRemoveWorkFolder);
  return plan;
}

const wchar_t* RecoveryStepName(RecoveryStep step) {
  switch (step) {
    case RecoveryStep::kUnregisterNew: return L"unregister the new version's DLLs";
    case RecoveryStep::kCarryBack: return L"carry the kept folders back";
    case RecoveryStep::kRemoveNewFolder: return L"remove the new version";
    case RecoveryStep::kPutOldBack: return L"put the old version back";
    case RecoveryStep::kRestoreRecords: return L"restore the records and links";
    case RecoveryStep::kRegisterOld: return L"register the old version's DLLs";
    case RecoveryStep::kRemoveStaged: return L"remove the staged folder";
    case RecoveryStep::kRemoveAside: return L"remove the old version";
    case RecoveryStep::kRemoveWorkFolder: return L"remove the work folder";
    case RecoveryStep::kCarryAcross: return L"carry the kept folders across";
  }
  return L"?";
}

// Gives one line, such as "finish the update: remove the old version, remove the work folder".
std::wstring DescribeRecoveryPlan(const RecoveryPlan& plan) {
  std::wstring line = plan.end == UpdateEnd::kFinished ? L"finish the update:" : L"roll the update back:";
  bool first = true;
  for (RecoveryStep step : plan.steps) {
    line += (first ? L" " : L", ") + std::wstring(RecoveryStepName(step));
    first = false;
  }
  return line;
}

}  // namespace zem::run
