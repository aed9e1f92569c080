#include "app/install_app.h"

#include <commctrl.h>

#include "app/install_dialog.h"
#include "app/package_check.h"
#include "app/program_startup.h"
#include "app/run_log.h"
#include "app/run_mode.h"
#include "base/win/trace.h"
#include "config/install_config.h"
#include "system/environment.h"
#include "system/product_names.h"
#include "system/protected_folders.h"
#include "system/work_folder.h"
#include "ui/pages/run_context.h"
#include "ui/pages/setup_pages.h"

namespace zem::app {

using zem::win::Trace;

int RunInstaller(HINSTANCE resources, const std::wstring& command_line) {
  RunFlags flags;
  std::wstring arguments = ArgumentsAfterProgramName(command_line);
  const bool parsed = ParseCommandLine(arguments, &flags);
  const std::wstring log = OpenRunLog(flags.log);
  if (!parsed) {
    Trace("RunInstaller", L"UsbPhone without a usable \"-p \" folder");
    return kExitBadCommandLine;
  }
  if (flags.usb_phone && system::IsProtectedMachineFolder(flags.phone_folder)) {
    // A handset's folder is emptied by the next handset install's removal:
    // never a drive root, the system's folders or a profile's.
    Trace("RunInstaller", L"UsbPhone into a folder that is never installed into: " + flags.phone_folder);
    return kExitBadCommandLine;
  }
  Trace("RunInstaller", L"command line: " + arguments);

  if (!TakeSingleInstanceMutex(kSetupMutexName)) {
    Trace("RunInstaller", L"another installer is running");
    return kExitAnotherInstaller;
  }

  INITCOMMONCONTROLSEX controls = {sizeof(controls), 0xFF};
  ::InitCommonControlsEx(&controls);

  // Both packages are checked before anything is unpacked. A run without
  // windows ends at once; a run with windows says so, in the skin's words
  // when its setup module (the string table) is sound.
  const bool silent = flags.no_show || flags.plugs_man || flags.usb_phone;
  LARGE_INTEGER frequency, before, after;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&before);
  const InstallerPackagesCheck packages = CheckInstallerPackages(resources);
  ::QueryPerformanceCounter(&after);
  Trace("RunInstaller", L"packages checked in " +
                            std::to_wstring((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart) +
                            L" ms");
  if (packages.setup_module != PackageCheck::kIntact || packages.product != PackageCheck::kIntact) {
    Trace("RunInstaller", L"package check: " + packages.detail);
  }
  if (packages.setup_module == PackageCheck::kDamaged ||
      (silent && packages.product == PackageCheck::kDamaged)) {
    Trace("RunInstaller", L"the installer is damaged: ending with 1603");
    if (!silent) ShowDamagedInstallerNotice(false);
    return kExitFailed;
  }

  // Everything the run writes for itself goes into its own new folder,
  // removed again whenever the run ends (|work| goes last).
  system::WorkFolder work = system::WorkFolder::Create();
  if (!work) {
    Trace("RunInstaller", L"no work folder");
    return kExitFailed;
  }
  const std::wstring setup_module = work.Join(system::kSetupModuleFolderName);
  if (!UnpackSetupModule(resources, setup_module, work.Join(kDecodeFileName))) return kExitFailed;
  if (!LoadSkinEngineFrom(setup_module)) return kExitFailed;

  config::InstallConfig install_config;
  if (!config::ReadInstallConfig(setup_module, &install_config)) {
    Trace("RunInstaller", L"configure\\install_conf.xml is missing");
    ShutDownSkinAndSetupModule(setup_module);
    return kExitFailed;
  }
  Trace("RunInstaller", L"install mode \"" + install_config.mode + L"\"");
  if (packages.product == PackageCheck::kDamaged) {
    // Only a run with windows comes here; an incremental update runs
    // without them.
    Trace("RunInstaller", L"the installer is damaged: ending with 1603");
    if (install_config.mode != L"1") ShowDamagedInstallerNotice(true);
    ShutDownSkinAndSetupModule(setup_module);
    return kExitFailed;
  }
  ui::pages::RunContext context = ui::pages::DefaultRunContext();
  context.install_config = install_config;
  context.setup_module_folder = setup_module;
  context.earlier_uninstaller_log = EarlierUninstallerLog(log);
  ui::pages::SetRunContext(std::move(context));
  ui::pages::RegisterSetupPages();

  LPARAM reason = kNoQuitReason;
  {
    CinstallDlg dialog(resources, [&](HWND window) {
      return SelectRunMode(window, flags.plugs_man, flags.no_show, flags.usb_phone,
                           install_config.mode, flags.phone_folder);
    });
    dialog.extraction_worker().SetTempFile(work.Join(kDecodeFileName));
    reason = dialog.RunModal();
  }  // the product's extraction worker has ended here

  ShutDownSkinAndSetupModule(setup_module);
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
