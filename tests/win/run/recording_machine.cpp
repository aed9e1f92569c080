/*
 * Gives a run a machine whose effects a test can read back as one ordered list of strings. Each
 * group of calls has a switch that decides between the real machine and plain fields:
 * real_registry for the lookups, real_folders for the folders, real_workers for the workers,
 * real_earlier_removal for the earlier removal. The workers it hands out write to the same list,
 * so a stop shows up in its place among the run's other actions. An update goes through begin,
 * stage, swap and end in that order, tied together by the flags update_open_ and update_swapped_.
 */
#include "tests/win/run/recording_machine.h"

#include <algorithm>
#include <utility>

#include "base/path_compare.h"
#include "base/product_names.h"
#include "machine/real_run_machine.h"

namespace zem::run::testing {

// ---- The machine -------------------------------------------------------------------

namespace {

RunMachine& Real() { return machine::RealRunMachine(); }

// A worker that never runs; stopping it is recorded.
class RecordedWorker : public RunWorker {
 public:
  // The list belongs to the machine and is only borrowed, so the worker must not outlive the
  // machine that made it.
  explicit RecordedWorker(std::vector<std::wstring>* actions) : actions_(actions) {}
  bool Running() override { return false; }
  void Stop() override { actions_->push_back(L"stop worker"); }
  void WaitForEnd() override {}
  bool FolderRefused() const override { return false; }

 private:
  std::vector<std::wstring>* actions_;
};

// A real worker whose stop is recorded too.
class LoggedWorker : public RunWorker {
 public:
  // Takes over the real worker and borrows the list. The calls below use real_ without a check, so
  // both callers test for null before they wrap.
  LoggedWorker(std::unique_ptr<RunWorker> real, std::vector<std::wstring>* actions)
      : real_(std::move(real)), actions_(actions) {}
  bool Running() override { return real_->Running(); }
  void Stop() override {
    // Recorded first, so the entry stands ahead of anything that is recorded while the real worker
    // ends.
    actions_->push_back(L"stop worker");
    real_->Stop();
  }
  void WaitForEnd() override { real_->WaitForEnd(); }
  bool FolderRefused() const override { return real_->FolderRefused(); }

 private:
  std::unique_ptr<RunWorker> real_;
  std::vector<std::wstring>* actions_;
};

}  // namespace

std::wstring RecordingMachine::RegisteredUninstaller() {
  return real_registry ? Real().RegisteredUninstaller() : registered_uninstaller;
}

std::wstring RecordingMachine::RecordedInstallFolder() {
  return real_registry ? Real().RecordedInstallFolder() : recorded_folder;
}

std::wstring RecordingMachine::DefaultInstallFolder() {
  return real_registry ? Real().DefaultInstallFolder() : default_folder;
}

bool RecordingMachine::FileExists(const std::wstring& path) {
  if (real_registry) return Real().FileExists(path);
  // Compares whole strings, so a test has to list a file in the same spelling and case the run
  // will ask for.
  return std::find(existing_files.begin(), existing_files.end(), path) != existing_files.end();
}

bool RecordingMachine::EarlierUninstallerMayRun(const std::wstring& path) {
  return real_registry ? Real().EarlierUninstallerMayRun(path) : true;
}

void RecordingMachine::EndClientProcesses() {
  Log(L"end client");
  ++client_ended;
  // Both running checks read this flag, so the client counts as gone from here on.
  client_running = false;
}

void RecordingMachine::LaunchClient(const std::wstring& folder) {
  Log(L"launch " + folder + L"\\" + product::ClientExeName());
}

EarlierRemoval RecordingMachine::StartEarlierRemoval(const std::wstring& uninstaller, const std::wstring& parameters,
                                                     const std::wstring& log, const std::wstring& folder) {
  Log(L"remove earlier " + uninstaller + L" " + parameters);
  // The attempt is on record by now in either case. With the switch off, the two calls below agree
  // with this answer: nothing is running, and a wait succeeds at once.
  if (!real_earlier_removal) return EarlierRemoval::kDoneByOwnWorker;
  return Real().StartEarlierRemoval(uninstaller, parameters, log, folder);
}

bool RecordingMachine::EarlierRemovalRunning() { return real_earlier_removal && Real().EarlierRemovalRunning(); }

bool RecordingMachine::WaitForEarlierRemoval(DWORD limit_ms) {
  return !real_earlier_removal || Real().WaitForEarlierRemoval(limit_ms);
}

RuntimeStart RecordingMachine::StartVcRuntime(const std::wstring&, win::ScopedHandle* process) {
  Log(L"runtime");
  // A failed start wins over runtime_never_ends when both are set. With neither set the runtime
  // counts as present and |process| is left untouched.
  if (runtime_fails) return RuntimeStart::kNotStarted;
  if (!runtime_never_ends) return RuntimeStart::kPresent;
  *process = win::ScopedHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  return RuntimeStart::kStarted;
}

bool RecordingMachine::FolderExists(const std::wstring& folder) {
  if (real_folders) return Real().FolderExists(folder);
  // Knows just the folders that were added or created, by exact spelling. A parent is not implied:
  // after C:\A\B is created, C:\A still does not exist.
  return std::find(made_folders_.begin(), made_folders_.end(), folder) != made_folders_.end();
}

InstallFolderPrep RecordingMachine::PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                                         std::vector<std::wstring>* created) {
  if (real_folders) return Real().PrepareInstallFolder(folder, create_in_program_files, created);
  // Asked before the existence check, so a folder that exists is refused too.
  if (refuse_folders) {
    Log(L"refuse " + folder);
    return InstallFolderPrep::kRefused;
  }
  if (FolderExists(folder)) return InstallFolderPrep::kExisting;
  // As inside Program Files: the extraction makes it.
  if (!create_in_program_files) return InstallFolderPrep::kLeftToExtraction;
  // Recorded before the failure check: a creation that fails leaves its "create" entry, but no
  // folder and nothing in |created|.
  Log(L"create " + folder);
  if (create_fails) return InstallFolderPrep::kFailed;
  made_folders_.push_back(folder);
  if (created) created->push_back(folder);
  return InstallFolderPrep::kPlainCreated;
}

bool RecordingMachine::MarkInstallFolder(const std::wstring& folder) {
  // Fake folders are not marked (nor recorded: the mark is the worker
  // step's own first act).
  return real_folders ? Real().MarkInstallFolder(folder) : true;
}

bool RecordingMachine::InstallMarked(const std::wstring& folder) {
  // The marks come from the test's list even with real_folders set; MarkInstallFolder adds nothing
  // to it.
  for (const std::wstring& marked : marked_folders) {
    if (PathsEqual(marked, folder)) return true;
  }
  return false;
}

bool RecordingMachine::BeginUpdate(const UpdateJournal& journal) {
  Log(L"begin update " + journal.folder + L" (" + std::to_wstring(journal.unregistered.size()) + L" old DLLs, " +
      std::to_wstring(journal.registered.size()) + L" new)");
  update_open_ = !update_begin_fails;
  return update_open_;
}

bool RecordingMachine::StageInstalledCopy(const std::vector<std::wstring>& skip) {
  Log(L"stage, " + std::to_wstring(skip.size()) + L" left out");
  return update_open_;
}

bool RecordingMachine::SwapUpdate(const std::vector<std::wstring>& unregister) {
  // One entry per DLL, in list order and ahead of the swap, even if the swap then fails.
  for (const std::wstring& dll : unregister) Log(L"unregister " + dll);
  Log(L"swap");
  update_swapped_ = update_open_ && !update_swap_fails;
  return update_swapped_;
}

UpdateEnd RecordingMachine::EndUpdate(bool ended_well) {
  // With no update open, after a failed begin or a second end, nothing is recorded and the answer
  // is kFinished.
  if (!update_open_) return UpdateEnd::kFinished;
  update_open_ = false;
  // Both must hold: a run that ended well after a failed swap is still rolled back.
  const bool finished = ended_well && update_swapped_;
  Log(finished ? L"end update: finished" : L"end update: rolled back");
  return finished ? UpdateEnd::kFinished : UpdateEnd::kRolledBack;
}

bool RecordingMachine::ReadFreeBytes(const std::wstring& drive, uint64_t* bytes) {
  // Noted even when the drive has no entry; the call then fails and leaves |bytes| alone.
  drives_read.push_back(drive);
  auto it = free_bytes.find(drive);
  if (it == free_bytes.end()) return false;
  *bytes = it->second;
  return true;
}

std::unique_ptr<RunWorker> RecordingMachine::StartInstallWorker(const InstallWorkerJob& job) {
  Log(L"worker");
  if (worker_fails) return nullptr;
  if (!real_workers) return std::make_unique<RecordedWorker>(&actions);
  std::unique_ptr<RunWorker> real = Real().StartInstallWorker(job);
  return real ? std::make_unique<LoggedWorker>(std::move(real), &actions) : nullptr;
}

std::unique_ptr<RunWorker> RecordingMachine::StartUninstallWorker(const UninstallWorkerJob& job) {
  Log(L"worker");
  // Kept before the failure check, so a test can look at the job of a worker that did not start.
  uninstall_job = job;
  if (worker_fails) return nullptr;
  if (!real_workers) return std::make_unique<RecordedWorker>(&actions);
  std::unique_ptr<RunWorker> real = Real().StartUninstallWorker(job);
  return real ? std::make_unique<LoggedWorker>(std::move(real), &actions) : nullptr;
}

BOOL RecordingMachine::NotifyIcon(DWORD message, NOTIFYICONDATAW* data) {
  // Stores a copy of the structure, which stays readable after the caller's own is gone.
  shell_calls.push_back({message, *data});
  return TRUE;
}

}  // namespace zem::run::testing
