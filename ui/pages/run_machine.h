// RunMachine: everything an install or removal run does to the computer
// beyond its own windows, in one interface: processes, COM registration,
// files and folders, links, the VC runtime, the workers' threads and the
// shell's notification area. The run session (ui/pages/run_session.h)
// hands one to the pages and the runs; the programs use RealRunMachine(),
// tests hand in one that records.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/win/scoped_resource.h"
#include "system/install_folder.h"
#include "system/link_scope.h"
#include "workers/base_thread.h"

namespace zem::ui::pages {

enum class RuntimeStart {
  kPresent,     // installed already: nothing started
  kStarted,     // msiexec runs
  kNotStarted,  // missing, and msiexec could not be started
};

class RunMachine {
 public:
  virtual ~RunMachine() = default;

  // Processes.
  // The client's single-instance mutex exists.
  [[nodiscard]] virtual bool ClientRunning();
  // A process of the client's program name runs.
  [[nodiscard]] virtual bool ClientProcessRunning();
  // Ends "ZEM.exe", then "ZEM-Guard.exe".
  virtual void EndClientProcesses();
  // Ends "ZEM-Guard.exe" alone.
  virtual void EndGuardProcess();
  // Starts "<folder>\ZEM.exe" for the desktop's user, never with the
  // installer's rights; does not wait.
  virtual void LaunchClient(const std::wstring& folder);

  // COM registration (regsvr32, waited for).
  [[nodiscard]] virtual bool RegisterDll(const std::wstring& path);
  [[nodiscard]] virtual bool UnregisterDll(const std::wstring& path);
  // Starts the VC runtime's install from "<folder>\vc_red.msi" when the
  // runtime is missing; |*process| then receives msiexec's process, which
  // the caller polls (InstallRun's timer) rather than blocks on.
  virtual RuntimeStart StartVcRuntime(const std::wstring& folder, win::ScopedHandle* process);

  // Files and folders.
  virtual bool DeleteProductFile(const std::wstring& path);
  [[nodiscard]] virtual bool FolderExists(const std::wstring& folder);
  // system/install_folder.h.
  virtual system::InstallFolderPrep PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                                         std::vector<std::wstring>* created);
  // Free bytes of |drive| ("C:"); false when they cannot be read.
  [[nodiscard]] virtual bool ReadFreeBytes(const std::wstring& drive, uint64_t* free_bytes);

  // An earlier installation's uninstaller at |path|: whether it may run
  // elevated (workers/earlier_uninstaller.h); otherwise the installer's
  // own uninstall worker removes the installation in |folder|, waited for.
  [[nodiscard]] virtual bool EarlierUninstallerMayRun(const std::wstring& path);
  virtual void RemoveEarlierInstallation(const std::wstring& folder);

  // Links of the install in |folder| (desktop, quick launch, program
  // group), and the start-up entry; a link that cannot be made is traced.
  virtual void CreateShortcuts(const std::wstring& folder, system::LinkScope scope);
  virtual void CreateStartupEntry(const std::wstring& folder, system::LinkScope scope);

  // The workers' threads.
  [[nodiscard]] virtual bool StartWorker(workers::CBaseThread& worker);
  [[nodiscard]] virtual bool WorkerRunning(workers::CBaseThread& worker);
  virtual void StopWorker(workers::CBaseThread& worker);

  // The shell's notification area (Shell_NotifyIconW).
  virtual BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data);
};

// The machine itself.
RunMachine& RealRunMachine();

}  // namespace zem::ui::pages
