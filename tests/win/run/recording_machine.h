// The run's machine of the page and run tests: it records what a run does
// instead of doing it, and does for real what a test asks it to (through
// the real machine).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "run/win/run_machine.h"

namespace zem::run::testing {

// One Shell_NotifyIconW call as the tray icon made it.
struct ShellCall {
  DWORD message;
  NOTIFYICONDATAW data;
};

// The run's machine in the page tests: it records what a run does instead
// of doing it. Actions, in order: "end client", "launch <client path>",
// "register <path>", "unregister <path>", "runtime", "delete <path>",
// "create <folder>" (fake folders only), "shortcuts",
// "startup", "worker" (either worker), "stop worker", "remove earlier
// <uninstaller> <parameters>".
// What the detect step reads comes from the real registry and file system
// (tests redirect HKLM), and the earlier installation's removal runs for
// real (real_earlier_removal), both through the real machine.
class RecordingMachine : public RunMachine {
 public:
  std::vector<std::wstring> actions;
  std::vector<ShellCall> shell_calls;
  // Processes: whether the client runs (both checks); how often it was
  // ended.
  bool client_running = false;
  int client_ended = 0;
  // Workers: a start that fails; the real thread instead of a record.
  bool worker_fails = false;
  bool real_workers = false;
  // The uninstall worker's last job.
  UninstallWorkerJob uninstall_job;
  // The earlier installation: removed for real (else recorded, and nothing
  // to wait for).
  bool real_earlier_removal = true;
  // What the detect step reads: the real registry and file system, or the
  // values below (files that exist: |existing_files|).
  bool real_registry = true;
  std::wstring registered_uninstaller;
  std::wstring recorded_folder;
  std::wstring default_folder = L"C:\\Program Files\\ZEM";
  std::vector<std::wstring> existing_files;
  // Folders: the real file system, or folders that exist once "created"
  // (and creation that fails); free bytes per drive ("C:") and the drives
  // read.
  bool real_folders = true;
  bool create_fails = false;
  bool refuse_folders = false;  // PrepareInstallFolder refuses every folder (a link, a filled folder)
  bool runtime_never_ends = false;
  bool runtime_fails = false;  // msiexec cannot be started
  std::map<std::wstring, uint64_t> free_bytes;
  std::vector<std::wstring> drives_read;
  // An update in place: recorded ("begin update <folder>", "stage <n>
  // left out", "swap", "end update: finished" / "rolled back"), and
  // whether its steps fail; folders that carry the install marker.
  bool update_begin_fails = false;
  bool update_swap_fails = false;
  std::vector<std::wstring> marked_folders;

  // A folder that exists (without real_folders).
  void AddExistingFolder(const std::wstring& folder) { made_folders_.push_back(folder); }

  // Forgets what was done and made so far (the settings stay).
  void ForgetActions() {
    actions.clear();
    drives_read.clear();
    made_folders_.clear();
  }

  bool ClientRunning() override { return client_running; }
  bool ClientProcessRunning() override { return client_running; }
  std::wstring RegisteredUninstaller() override;
  std::wstring RecordedInstallFolder() override;
  std::wstring DefaultInstallFolder() override;
  bool FileExists(const std::wstring& path) override;
  bool EarlierUninstallerMayRun(const std::wstring& path) override;
  void EndClientProcesses() override;
  void EndGuardProcess() override {}
  void LaunchClient(const std::wstring& folder) override;
  EarlierRemoval StartEarlierRemoval(const std::wstring& uninstaller, const std::wstring& parameters,
                                     const std::wstring& log, const std::wstring& folder) override;
  bool EarlierRemovalRunning() override;
  bool WaitForEarlierRemoval(DWORD limit_ms) override;
  bool RegisterDll(const std::wstring& path) override { return Log(L"register " + path), true; }
  bool UnregisterDll(const std::wstring& path) override { return Log(L"unregister " + path), true; }
  // Logs "runtime"; with runtime_never_ends the install "runs" for ever (an
  // event nobody sets stands for msiexec).
  RuntimeStart StartVcRuntime(const std::wstring&, win::ScopedHandle* process) override;
  bool DeleteProductFile(const std::wstring& path) override { return Log(L"delete " + path), true; }
  bool FolderExists(const std::wstring& folder) override;
  InstallFolderPrep PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                         std::vector<std::wstring>* created) override;
  bool MarkInstallFolder(const std::wstring& folder) override;
  bool InstallMarked(const std::wstring& folder) override;
  bool ReadFreeBytes(const std::wstring& drive, uint64_t* bytes) override;
  void CreateShortcuts(const std::wstring&, LinkScope) override { Log(L"shortcuts"); }
  void CreateStartupEntry(const std::wstring&, LinkScope) override { Log(L"startup"); }
  std::unique_ptr<RunWorker> StartInstallWorker(const InstallWorkerJob& job) override;
  std::unique_ptr<RunWorker> StartUninstallWorker(const UninstallWorkerJob& job) override;
  BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data) override;
  bool BeginUpdate(const UpdateJournal& journal) override;
  bool StageInstalledCopy(const std::vector<std::wstring>& skip) override;
  bool SwapUpdate(const std::vector<std::wstring>& unregister) override;
  UpdateEnd EndUpdate(bool ended_well) override;

 private:
  void Log(const std::wstring& action) { actions.push_back(action); }
  std::vector<std::wstring> made_folders_;
  bool update_open_ = false;
  bool update_swapped_ = false;
};

}  // namespace zem::run::testing
