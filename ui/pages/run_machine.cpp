/*
 * Carries out a run's actions on the computer by forwarding to the system and workers functions or
 * to Win32. Failures are turned into a bool or an enum for the caller, or traced where the run can
 * go on without the result. The class has no data members, so the single instance from
 * RealRunMachine can serve every caller.
 */
#include "ui/pages/run_machine.h"

#include "base/win/trace.h"
#include "system/desktop_user_launch.h"
#include "system/environment.h"
#include "system/product_names.h"
#include "system/shortcut.h"
#include "workers/earlier_uninstaller.h"

namespace zem::ui::pages {

using zem::win::Trace;

// The out value is needed for the call but is not used; the caller learns just whether a client
// runs.
bool RunMachine::ClientRunning() {
  DWORD client_process = 0;
  return system::IsClientRunning(&client_process);
}

// Looks for the program name in the process list, whereas ClientRunning relies on IsClientRunning,
// so the two can differ for a moment while a client starts or ends.
bool RunMachine::ClientProcessRunning() { return system::FindProcessByName(system::ClientExeName().c_str(), nullptr); }

void RunMachine::EndClientProcesses() {
  system::KillProcessesByName(system::ClientExeName().c_str());
  system::KillProcessesByName(system::kGuardExeName);
}

void RunMachine::EndGuardProcess() {
  static_cast<void>(system::KillGuardProcess());  // false: none was running
}

void RunMachine::LaunchClient(const std::wstring& folder) {
  system::StartForDesktopUser(folder + L"\\" + system::ClientExeName());
}

bool RunMachine::RegisterDll(const std::wstring& path) { return system::RegisterComDll(path.c_str()); }

bool RunMachine::UnregisterDll(const std::wstring& path) { return system::UnregisterComDll(path.c_str()); }

// Checks for the runtime first, so |process| is handed on just when an install is attempted. The
// caller must tell kPresent from kStarted, because there is a process to poll only after kStarted.
RuntimeStart RunMachine::StartVcRuntime(const std::wstring& folder, win::ScopedHandle* process) {
  if (system::IsVcRuntimeInstalled()) return RuntimeStart::kPresent;
  Trace(__func__, L"installing the VC runtime");
  if (!system::StartVcRuntimeInstall((folder + L"\\" + system::kVcRuntimePackageName).c_str(), process)) {
    Trace(__func__, L"the VC runtime package could not be started");
    return RuntimeStart::kNotStarted;
  }
  return RuntimeStart::kStarted;
}

bool RunMachine::DeleteProductFile(const std::wstring& path) { return ::DeleteFileW(path.c_str()) != FALSE; }

bool RunMachine::FolderExists(const std::wstring& folder) {
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
  // test a missing path would pass for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

system::InstallFolderPrep RunMachine::PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                                           std::vector<std::wstring>* created) {
  return system::PrepareInstallFolder(folder, create_in_program_files, created);
}

bool RunMachine::ReadFreeBytes(const std::wstring& drive, uint64_t* free_bytes) {
  return system::ReadFreeDiskBytes(drive, free_bytes);
}

bool RunMachine::EarlierUninstallerMayRun(const std::wstring& path) { return workers::MayRunEarlierUninstaller(path); }

void RunMachine::RemoveEarlierInstallation(const std::wstring& folder) { workers::RemoveEarlierInstallation(folder); }

void RunMachine::CreateShortcuts(const std::wstring& folder, system::LinkScope scope) {
  system::CShortCut shortcuts(folder, scope);
  // A link that cannot be written is traced; the product runs without it.
  const bool desktop = shortcuts.CreateDesktopShortcut();
  // Each result is kept in its own variable before the test, so a failed desktop link does not
  // keep the other links from being tried.
  const bool quick_launch = shortcuts.CreateQuickLaunchShortcut();
  const bool program_group = shortcuts.CreateProgramGroupShortcuts();
  if (!desktop || !quick_launch || !program_group) Trace(__func__, L"a link could not be written");
}

void RunMachine::CreateStartupEntry(const std::wstring& folder, system::LinkScope scope) {
  if (!system::CShortCut::CreateStartupShortcut(folder, scope)) {
    Trace(__func__, L"the start-up value could not be written");
  }
}

bool RunMachine::StartWorker(workers::CBaseThread& worker) {
  const int started = worker.Start();
  // The start code goes into the trace, since the caller gets only true or false.
  if (started != workers::CBaseThread::kOk) Trace(__func__, L"not started: " + std::to_wstring(started));
  return started == workers::CBaseThread::kOk;
}

bool RunMachine::WorkerRunning(workers::CBaseThread& worker) { return worker.IsRunning(); }

void RunMachine::StopWorker(workers::CBaseThread& worker) {
  static_cast<void>(worker.Stop());  // -4: it had ended already
}

BOOL RunMachine::NotifyIcon(DWORD message, NOTIFYICONDATAW* data) { return ::Shell_NotifyIconW(message, data); }

RunMachine& RealRunMachine() {
  static RunMachine machine;  // stateless
  return machine;
}

}  // namespace zem::ui::pages
