#include "app/uninstall_app.h"

#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/install_app.h"
#include "app/install_dialog.h"
#include "app/package_check.h"
#include "app/program_startup.h"
#include "app/report_file.h"
#include "app/resource_ids.h"
#include "app/run_log.h"
#include "app/self_copy.h"
#include "app/uninstall_command_line.h"
#include "base/file_system.h"
#include "base/win/com_ptr.h"
#include "base/win/system_library.h"
#include "base/win/trace.h"
#include "machine/real_run_machine.h"
#include "machine/update_in_place.h"
#include "pages/setup_pages.h"
#include "run/win/run_context.h"
#include "run/win/run_session.h"
#include "system/product_installation.h"
#include "system/product_names.h"
#include "system/work_folder.h"
#include "ui/win/page_base2.h"
#include "ui/win/view_factory.h"

namespace zem::app {
namespace {

using zem::win::ComPtr;
using zem::win::Trace;

constexpr DWORD kWaitForOriginalMs = 60000;

}  // namespace

bool OpenUninstallPage(run::RunSession& session, HWND main_window, const UninstallFlags& flags) {
  session.SetMainDialog(main_window);
  ComPtr<ui::ISkinWindow> page = ui::OpenPageWindow(L"CEDSetupUninstall", ui::kPageSetupUninstall);
  if (!page) {
    Trace(__func__, L"the uninstall page could not be opened");
    return false;
  }
  const wchar_t* call_name = flags.no_show ? L"NOSHOW" : flags.no_delete_temp ? L"NODeleteTemp" : nullptr;
  if (call_name) {
    ComPtr<ui::dyn_func> call = ui::MakeNamedCall(call_name, nullptr, {L""});
    ui::InvokePage(page.Get(), call.Get());
    Trace(__func__, std::wstring(L"named call ") + call_name);
  }
  if (!page->Create(0, ui::kPageStyle, 0, 0)) {
    Trace(__func__, L"the uninstall page's window could not be created");
    return false;
  }
  page->Show(1, flags.no_show ? SW_HIDE : SW_SHOWNORMAL);
  return true;
}

namespace {

// The removal itself, in the copy or in place: the single-instance lock,
// the setup module, the uninstall page. |*held_installation| tells whether
// the folder held an installation when the removal began.
int RemoveInstallation(HINSTANCE resources, const UninstallFlags& flags, const std::wstring& install_folder,
                       bool* held_installation, ReportFile* report) {
  *held_installation = false;
  if (!TakeSingleInstanceMutex(kUninstallMutexName)) {
    Trace(__func__, L"another uninstaller is running");
    return kExitAnotherInstaller;
  }
  report->Save("checks");
  if (!zem::win::InitCommonControlsFromSystem(0xFF)) Trace(__func__, L"the common controls could not be set up");
  // The setup module is checked before anything is unpacked, removed or
  // rolled back, as the installer checks its own: a damaged uninstaller,
  // or one that cannot be checked, changes nothing.
  std::wstring detail;
  const PackageCheck check = CheckEmbeddedPackage(resources, ZEM_IDR_SETUP_MODULE_XML, ZEM_IDR_SETUP_MODULE_DATA,
                                                  ZEM_IDR_SETUP_MODULE_HASH, &detail);
  if (check != PackageCheck::kIntact) {
    Trace(__func__, L"package check: setup module: " + detail + L": ending with 1603, nothing removed");
    return kExitFailed;
  }

  // An update of this folder that was cut short ends first, so that what
  // is removed is one version: the one the folder holds (this uninstaller
  // runs from it), the other one going now, the client's data kept. Not while
  // an installer runs: that one ends it itself, and may be the one that
  // started this removal.
  zem::win::ScopedHandle installer(::OpenMutexW(SYNCHRONIZE, FALSE, kSetupMutexName));
  if (installer.IsValid()) {
    Trace(__func__, L"an installer is running: an update cut short is left to it");
  } else {
    const machine::InterruptedUpdate update = machine::EndInterruptedUpdate(install_folder, true);
    if (update != machine::InterruptedUpdate::kNone) {
      Trace(__func__, install_folder + L": " + machine::DescribeInterruptedUpdate(update));
    }
  }
  // Whether the folder holds an installation now: only then may its own
  // uninstaller go with it at the end.
  *held_installation = system::HoldsProductInstallation(install_folder);
  // The copy's own work folder, never the one it runs from: that one was
  // made by another process.
  system::WorkFolder work = system::WorkFolder::Create();
  const std::wstring setup_module = work ? work.Join(system::kSetupModuleFolderName) : std::wstring();
  const std::wstring decode_file = work ? work.Join(kDecodeFileName) : std::wstring();
  int exit_code = kExitFailed;
  if (UnpackSetupModule(resources, setup_module, decode_file) && LoadSkinEngineFrom(setup_module, flags.no_show != 0)) {
    run::RunContext context = run::DefaultRunContext();
    context.setup_module_folder = setup_module;
    context.uninstall_folder = install_folder;
    // The pages' state for this run; it outlives them (the engine's unload
    // below releases them).
    run::RunSession session(std::move(context), machine::RealRunMachine());
    session.SetReportSink(report);
    ui::pages::SetupPages pages(session);

    LPARAM reason = kNoQuitReason;
    {
      CinstallDlg dialog(resources, [&](HWND window) { return OpenUninstallPage(session, window, flags); });
      reason = dialog.RunModal();
    }
    ShutDownSkinAndSetupModule(setup_module);  // waits for the uninstall worker
    exit_code = ExitCodeForQuitReason(reason);
    if (exit_code == kExitDone && session.removal_refused()) {
      Trace(__func__, install_folder + L": the folder was refused, nothing in it was removed: ending with 1603");
      exit_code = kExitFailed;
    }
  }
  static_cast<void>(work.Remove());  // traces a folder it cannot remove
  return exit_code;
}

// The removal with its report: what left the install folder is measured on
// the folder before and after (the uninstaller itself, removed once the
// original has ended, is counted as staying).
int RemoveInstallationWithReport(HINSTANCE resources, const UninstallFlags& flags, const std::wstring& install_folder,
                                 bool* held_installation) {
  ReportFile report(flags.report, true);
  report.report().folder = install_folder;
  report.Save("start");
  const FolderContent before = MeasureFolder(install_folder);
  const int exit_code = RemoveInstallation(resources, flags, install_folder, held_installation, &report);
  const FolderContent after = MeasureFolder(install_folder);
  report.report().files_removed = before.files > after.files ? before.files - after.files : 0;
  report.report().bytes_removed = before.bytes > after.bytes ? before.bytes - after.bytes : 0;
  return report.End(exit_code);
}

}  // namespace

int RunUninstaller(HINSTANCE resources, const std::wstring& command_line) {
  const std::wstring arguments = ArgumentsAfterProgramName(command_line);
  const UninstallFlags flags = ParseUninstallCommandLine(arguments);
  if (!flags.is_copy) {
    // The original: the copy removes the installation, this process waits
    // for its verdict and ends with it (the copy writes the log "/LOG" asks
    // for: it gets the switch with the rest of the arguments).
    const std::wstring install_folder = FolderOf(OwnProgramPath());
    zem::win::ScopedHandle verdict;
    if (StartTemporaryCopy(arguments, install_folder, &verdict)) return ReceiveCopyVerdict(verdict, kExitFailed);
    OpenRunLog(flags.log);
    Trace(__func__, L"command line: " + arguments);
    Trace(__func__, L"no temporary copy: removing in place");
    bool held_installation = false;
    const int exit_code = RemoveInstallationWithReport(resources, flags, install_folder, &held_installation);
    Trace(__func__, L"done; exit code " + std::to_wstring(exit_code));
    return exit_code;
  }

  // The copy. The handles it inherited stay its own.
  KeepFromChildren(flags.original_process_handle);
  KeepFromChildren(flags.verdict_pipe_handle);
  OpenRunLog(flags.log);
  Trace(__func__, L"command line: " + arguments);
  bool held_installation = false;
  const int exit_code = RemoveInstallationWithReport(resources, flags, flags.install_folder, &held_installation);
  // The original learns the result first; it ends then.
  SendVerdictToOriginal(flags.verdict_pipe_handle, exit_code);
  if (held_installation && exit_code == kExitDone && !system::HoldsProductInstallation(flags.install_folder)) {
    // The removal kept the original uninstaller, which ran from the folder;
    // once it has ended it goes, and the folder when nothing else is left.
    if (WaitForOriginalEnd(flags.original_process_handle, kWaitForOriginalMs)) {
      system::RemoveUninstallerAndEmptyFolder(flags.install_folder);
    } else {
      Trace(__func__, L"the original uninstaller did not end; its file stays");
    }
  }
  Trace(__func__, L"done; exit code " + std::to_wstring(exit_code));
  // A copy goes whatever happened: it must not stay in the temporary folder.
  DeleteSelfAfterExit();
  return exit_code;
}

}  // namespace zem::app
