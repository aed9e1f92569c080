#include "app/install_app.h"

#include <commctrl.h>

#include "app/embedded_package.h"
#include "app/install_dialog.h"
#include "app/resource_ids.h"
#include "app/run_mode.h"
#include "base/file_system.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "config/install_config.h"
#include "package/win/compress_dir.h"
#include "system/environment.h"
#include "system/folder_tree.h"
#include "ui/win/skin_engine_loader.h"
#include "ui/win/view_factory.h"

namespace zem::app {
namespace {

using zem::win::Trace;

constexpr DWORD kSetupModuleWaitMs = 1000000;
constexpr wchar_t kSetupModuleKeptFolders[] = L"Application Data;";

// The single-instance mutex stays open until the process ends.
zem::win::ScopedHandle& SingleInstanceMutex() {
  static zem::win::ScopedHandle* mutex = new zem::win::ScopedHandle;
  return *mutex;
}

// False when another installer holds the mutex. A mutex that cannot be
// created at all does not stop the run.
bool TakeSingleInstanceMutex() {
  zem::win::ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, kSetupMutexName));
  const bool existed = mutex && ::GetLastError() == ERROR_ALREADY_EXISTS;
  SingleInstanceMutex() = std::move(mutex);
  return !existed;
}

// Unpacks the setup module into |folder|; false when the run must end.
bool UnpackSetupModule(HINSTANCE resources, const std::wstring& folder) {
  if (folder.empty()) {
    Trace("UnpackSetupModule", L"no temporary folder");
    return false;
  }
  // Whatever an earlier run left there goes first: only the files of this
  // program's own package may be loaded from it.
  system::DeleteFolderTree(folder, nullptr, 0, L"", L"");
  if (!CreateFolderTree(folder)) {
    Trace("UnpackSetupModule", L"cannot create " + folder);
    return false;
  }
  EmbeddedPackage package;
  PackageLoad load = LoadEmbeddedPackage(resources, ZEM_IDR_SETUP_MODULE_XML,
                                         ZEM_IDR_SETUP_MODULE_DATA, &package);
  if (load != PackageLoad::kLoaded) {
    Trace("UnpackSetupModule", std::wstring(L"setup module: ") + DescribePackageLoad(load));
    return false;
  }
  package::CCompressDir worker;
  if (worker.StartExtract(package.data, package.data_size, package.catalog, folder, nullptr) !=
      package::CBaseThread::kOk) {
    Trace("UnpackSetupModule", L"the extraction worker did not start");
    return false;
  }
  if (!worker.WaitForEnd(kSetupModuleWaitMs)) {
    Trace("UnpackSetupModule", L"the extraction did not end in time");
    return false;
  }
  if (worker.LastOutcome() != package::CCompressDir::RunOutcome::kSucceeded ||
      worker.LastExtract().files_failed != 0) {
    Trace("UnpackSetupModule", L"the setup module could not be extracted");
    return false;
  }
  Trace("UnpackSetupModule", L"unpacked into " + folder);
  return true;
}

// Loads the engine; false (after telling the user, for a missing library)
// when the run must end.
bool LoadEngine(const std::wstring& folder) {
  switch (ui::LoadSkinEngine(folder)) {
    case ui::SkinEngineLoad::kLoaded:
      Trace("LoadEngine", L"skin engine loaded");
      return true;
    case ui::SkinEngineLoad::kLibraryNotLoaded:
      Trace("LoadEngine", L"skin_core.dll could not be loaded");
      // The engine holds the string table, so this text is the program's own.
      ::MessageBoxW(nullptr, L"Load skin_core.dll failed !", L"\x9519\x8BEF", MB_ICONWARNING | MB_OK);
      return false;
    case ui::SkinEngineLoad::kEntryPointMissing:
    case ui::SkinEngineLoad::kAlreadyLoaded:
      Trace("LoadEngine", L"skin engine entry points missing");
      return false;
  }
  return false;
}

}  // namespace

void RestrictLibrarySearch() {
  // SetDefaultDllDirectories may be missing on a Windows 7 without its
  // update; look it up rather than import it.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (set_default) set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  ::SetDllDirectoryW(L"");  // the current folder leaves the search order
}

int RunInstaller(HINSTANCE resources, const std::wstring& command_line) {
  RunFlags flags;
  std::wstring arguments = ArgumentsAfterProgramName(command_line);
  if (!ParseCommandLine(arguments, &flags)) {
    Trace("RunInstaller", L"UsbPhone without a usable \"-p \" folder");
    return kExitBadCommandLine;
  }
  Trace("RunInstaller", L"command line: " + arguments);

  if (!TakeSingleInstanceMutex()) {
    Trace("RunInstaller", L"another installer is running");
    return kExitAnotherInstaller;
  }

  INITCOMMONCONTROLSEX controls = {sizeof(controls), 0xFF};
  ::InitCommonControlsEx(&controls);

  const std::wstring setup_module = system::GetTempSetupModuleFolder();
  if (!UnpackSetupModule(resources, setup_module)) return kExitFailed;
  if (!LoadEngine(setup_module)) return kExitFailed;

  config::InstallConfig install_config;
  if (!config::ReadInstallConfig(setup_module, &install_config)) {
    Trace("RunInstaller", L"configure\\install_conf.xml is missing");
    return kExitFailed;
  }
  Trace("RunInstaller", L"install mode \"" + install_config.mode + L"\"");

  LPARAM reason = kNoQuitReason;
  {
    CinstallDlg dialog(resources, [&](HWND window) {
      return SelectRunMode(window, flags.plugs_man, flags.no_show, flags.usb_phone,
                           install_config.mode, flags.phone_folder);
    });
    reason = dialog.RunModal();
  }  // the product's extraction worker has ended here

  ui::ReleaseAllPages();
  ui::UnloadSkinEngine();
  system::DeleteFolderTree(setup_module, nullptr, 0, L"", kSetupModuleKeptFolders);
  const int exit_code = ExitCodeForQuitReason(reason);
  Trace("RunInstaller", L"done; exit code " + std::to_wstring(exit_code));
  return exit_code;
}

ExitCode ExitCodeForQuitReason(LPARAM reason) {
  switch (reason) {
    case 116:
    case 120:
      return kExitDone;
    case 117:
    case kNoQuitReason:
      return kExitUserCancelled;
    default:
      return kExitFailed;
  }
}

}  // namespace zem::app
