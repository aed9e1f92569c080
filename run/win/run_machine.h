// RunMachine: the one door of an install or removal run to the computer
// beyond its own windows: what the detect step reads (the client, the
// earlier installation, the recorded and default folders), processes, COM
// registration, files and folders, links, the VC runtime, the workers'
// threads and the shell's notification area. The run session
// (run/win/run_session.h) hands one to the pages and the runs.
//
// Every member is pure: the programs hand in the real machine
// (machine/real_run_machine.h), tests one that records; a double that
// leaves a member out does not compile.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/install_folder_trust.h"
#include "base/link_scope.h"
#include "base/win/scoped_resource.h"
#include "run/install_plan.h"
#include "run/update_journal.h"

namespace zem::run {

enum class RuntimeStart {
  kPresent,     // installed already: nothing started
  kStarted,     // msiexec runs
  kNotStarted,  // missing, and msiexec could not be started
};

// How the removal of an earlier installation began.
enum class EarlierRemoval {
  kStarted,          // its uninstaller runs (and what it starts): wait for it
  kDoneByOwnWorker,  // it may not run elevated: the installer's own uninstall
                     //   worker removed the installation, nothing to wait for
  kNotStarted,       // it could not be started: nothing to wait for
};

// A worker the machine started on a thread of its own; it reports to the
// window its job named. Destruction does not wait: the owner calls
// WaitForEnd first.
class RunWorker {
 public:
  virtual ~RunWorker() = default;
  [[nodiscard]] virtual bool Running() = 0;
  // Asks it to stop and waits for it.
  virtual void Stop() = 0;
  virtual void WaitForEnd() = 0;
  // The uninstall worker found no installation in its folder and removed
  // nothing; false for the install worker.
  [[nodiscard]] virtual bool FolderRefused() const = 0;
};

// The install worker's job: the install folder's registry records, COM
// registration and links (or none, in a handset run).
struct InstallWorkerJob {
  HWND report_to = nullptr;
  std::wstring folder;
  std::wstring build_ini;
  InstallWorkerSetup setup;
  uint64_t product_bytes = 0;
  LinkScope link_scope = LinkScope::kCurrentUser;
};

// The uninstall worker's job.
struct UninstallWorkerJob {
  HWND report_to = nullptr;
  std::wstring folder;
  bool remove_profile = false;
  bool remove_shortcuts_and_registry = true;
  bool skip_unregistration = false;
};

class RunMachine {
 public:
  virtual ~RunMachine() = default;

  // What the detect step reads.
  // The client's single-instance mutex exists.
  [[nodiscard]] virtual bool ClientRunning() = 0;
  // A process of the client's program name runs.
  [[nodiscard]] virtual bool ClientProcessRunning() = 0;
  // The uninstaller path the uninstall entry records; empty without one.
  [[nodiscard]] virtual std::wstring RegisteredUninstaller() = 0;
  // The install folder the uninstall entry records; empty without one.
  [[nodiscard]] virtual std::wstring RecordedInstallFolder() = 0;
  // "<Program Files>\ZEM".
  [[nodiscard]] virtual std::wstring DefaultInstallFolder() = 0;
  [[nodiscard]] virtual bool FileExists(const std::wstring& path) = 0;
  // An earlier installation's uninstaller at |path| may run elevated: it
  // lies where no ordinary user can change it.
  [[nodiscard]] virtual bool EarlierUninstallerMayRun(const std::wstring& path) = 0;

  // Processes.
  // Ends "ZEM.exe", then "ZEM-Guard.exe".
  virtual void EndClientProcesses() = 0;
  // Ends "ZEM-Guard.exe" alone.
  virtual void EndGuardProcess() = 0;
  // Starts "<folder>\ZEM.exe" for the desktop's user, never with the
  // installer's rights; does not wait.
  virtual void LaunchClient(const std::wstring& folder) = 0;

  // The earlier installation's removal: its uninstaller |uninstaller| with
  // |parameters| (and "/LOG=" |log| when given), held from the check that
  // it may run to its start; when it may not, the installer's own worker
  // removes |folder| before this returns. The started processes run in a
  // job of their own, which the waits below cover.
  virtual EarlierRemoval StartEarlierRemoval(const std::wstring& uninstaller, const std::wstring& parameters,
                                             const std::wstring& log, const std::wstring& folder) = 0;
  [[nodiscard]] virtual bool EarlierRemovalRunning() = 0;
  // Blocks, answering messages sent to this thread's windows; false when
  // it still runs after |limit_ms|.
  [[nodiscard]] virtual bool WaitForEarlierRemoval(DWORD limit_ms) = 0;

  // COM registration (regsvr32, waited for).
  [[nodiscard]] virtual bool RegisterDll(const std::wstring& path) = 0;
  [[nodiscard]] virtual bool UnregisterDll(const std::wstring& path) = 0;
  // Starts the VC runtime's install from "<folder>\vc_red.msi" when the
  // runtime is missing; |*process| then receives msiexec's process, which
  // the caller polls (InstallRun's timer) rather than blocks on.
  virtual RuntimeStart StartVcRuntime(const std::wstring& folder, win::ScopedHandle* process) = 0;

  // Files and folders.
  virtual bool DeleteProductFile(const std::wstring& path) = 0;
  [[nodiscard]] virtual bool FolderExists(const std::wstring& folder) = 0;
  // Makes or takes over the install folder (system/install_folder.h).
  virtual InstallFolderPrep PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                                 std::vector<std::wstring>* created) = 0;
  // Marks |folder| as an install folder of the product (the mark an
  // uninstall looks for); false when it could not be written.
  virtual bool MarkInstallFolder(const std::wstring& folder) = 0;
  // |folder| carries the install marker naming it, and both lie where only
  // administrators can change them: an install of ours, which an update
  // replaces in place (system/install_marker.h IsTrustedInstallMarker).
  [[nodiscard]] virtual bool InstallMarked(const std::wstring& folder) = 0;
  // Free bytes of |drive| ("C:"); false when they cannot be read.
  [[nodiscard]] virtual bool ReadFreeBytes(const std::wstring& drive, uint64_t* free_bytes) = 0;

  // Links of the install in |folder| (desktop, quick launch, program
  // group), and the start-up entry; a link that cannot be made is traced.
  virtual void CreateShortcuts(const std::wstring& folder, LinkScope scope) = 0;
  virtual void CreateStartupEntry(const std::wstring& folder, LinkScope scope) = 0;

  // An update in place (run/update_journal.h): its work folder, snapshot
  // and journal; the staged copy of the installed folder (less |skip|);
  // the swap (after regsvr32 /u on |unregister|); its end, finished when
  // the run |ended_well| and otherwise rolled back (nothing when none is
  // open). False: the step failed, and the run ends.
  [[nodiscard]] virtual bool BeginUpdate(const UpdateJournal& journal) = 0;
  [[nodiscard]] virtual bool StageInstalledCopy(const std::vector<std::wstring>& skip) = 0;
  [[nodiscard]] virtual bool SwapUpdate(const std::vector<std::wstring>& unregister) = 0;
  virtual UpdateEnd EndUpdate(bool ended_well) = 0;

  // The workers; null when the thread could not start.
  virtual std::unique_ptr<RunWorker> StartInstallWorker(const InstallWorkerJob& job) = 0;
  virtual std::unique_ptr<RunWorker> StartUninstallWorker(const UninstallWorkerJob& job) = 0;

  // The shell's notification area (Shell_NotifyIconW).
  virtual BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data) = 0;
};

}  // namespace zem::run
