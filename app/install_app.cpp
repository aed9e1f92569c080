#include "app/install_app.h"

#include <functional>

#include "app/embedded_package.h"
#include "app/install_dialog.h"
#include "app/install_dir_check.h"
#include "app/package_check.h"
#include "app/plan_file.h"
#include "app/product_check.h"
#include "app/program_startup.h"
#include "app/report_file.h"
#include "app/resource_ids.h"
#include "app/run_log.h"
#include "app/run_mode.h"
#include "base/win/system_library.h"
#include "base/win/trace.h"
#include "config/install_config.h"
#include "base/path_compare.h"
#include "machine/real_run_machine.h"
#include "machine/update_in_place.h"
#include "pages/setup_pages.h"
#include "protocol/win/setup_messages.h"
#include "run/install_plan.h"
#include "run/update_journal.h"
#include "run/win/install_detect.h"
#include "run/win/run_context.h"
#include "run/win/run_session.h"
#include "system/environment.h"
#include "system/install_folder.h"
#include "system/product_names.h"
#include "system/protected_folders.h"
#include "system/work_folder.h"

namespace zem::app {

using zem::win::Trace;

namespace {

struct PackageIds {
  const wchar_t* name;
  int catalog_id, data_id, hash_id;
};
constexpr PackageIds kSetupModule = {L"setup module", ZEM_IDR_SETUP_MODULE_XML, ZEM_IDR_SETUP_MODULE_DATA,
                                     ZEM_IDR_SETUP_MODULE_HASH};
constexpr PackageIds kProduct = {L"product", ZEM_IDR_PRODUCT_XML, ZEM_IDR_PRODUCT_DATA, ZEM_IDR_PRODUCT_HASH};

// Checks |package| on this thread; false when it is damaged or cannot be
// checked (no SHA-256 provider): the run must end with 1603, after the
// notice in the program's own words when |show_notice|.
bool CheckPackageAtStart(HMODULE resources, const PackageIds& package, bool show_notice) {
  LARGE_INTEGER frequency, before, after;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&before);
  std::wstring detail;
  const PackageCheck check =
      CheckEmbeddedPackage(resources, package.catalog_id, package.data_id, package.hash_id, &detail);
  ::QueryPerformanceCounter(&after);
  Trace(__func__, std::wstring(package.name) + L" checked in " +
                            std::to_wstring((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart) +
                            L" ms");
  if (check == PackageCheck::kIntact) return true;
  Trace(__func__, L"package check: " + std::wstring(package.name) + L": " + detail);
  // A package that cannot be checked (no SHA-256 provider) is never used
  // unchecked.
  Trace(__func__, check == PackageCheck::kDamaged ? L"the installer is damaged: ending with 1603"
                                                  : L"the installer cannot be checked: ending with 1603");
  if (show_notice) ShowDamagedInstallerNotice(false);
  return false;
}

// The command line's own checks, before anything else: the switches
// parse, a handset's folder and a "/DIR=" folder are folders to install
// into. |*chosen_folder|: the "/DIR=" folder with the wizard's rules
// applied. False with |*code| (1639) when the run ends here.
bool AcceptCommandLine(const RunFlags& flags, bool parsed, std::wstring* chosen_folder, ExitCode* code) {
  *code = kExitBadCommandLine;
  if (!parsed) {
    Trace(__func__, flags.refusal + L": ending with 1639");
    return false;
  }
  for (const std::wstring& line : DescribeSwitches(flags)) Trace(__func__, L"switch " + line);
  if (flags.plan.present && flags.plan.file.empty()) {
    // A dry run with nowhere to write its plan would tell nobody anything.
    Trace(__func__, L"/PLAN names no file");
    return false;
  }
  if (flags.usb_phone && system::IsProtectedMachineFolder(flags.phone_folder)) {
    // A handset's folder is emptied by the next handset install's removal:
    // never a drive root, the system's folders or a profile's.
    Trace(__func__, L"UsbPhone into a folder that is never installed into: " + flags.phone_folder);
    return false;
  }
  if (flags.dir_present) {
    // The same folder rules as the wizard's folder box, and no folder that
    // the uninstaller would refuse to empty.
    *chosen_folder = InstallFolderFromDirSwitch(flags.dir_folder);
    if (chosen_folder->empty() || system::IsProtectedMachineFolder(*chosen_folder)) {
      Trace(__func__, L"/DIR names no folder to install into: \"" + flags.dir_folder + L"\"" +
                          (chosen_folder->empty() ? L"" : L" (" + *chosen_folder + L" is a protected folder)"));
      return false;
    }
  }
  return true;
}

// The "/DIR=" folder once the run's kind is known: a handset's folder is
// its "-p " folder and an update goes where the product is (the switch is
// ignored); nobody can correct the folder of a silent run, so it is
// checked on the machine before anything changes, as the wizard checks a
// typed one (|*created|: what the check made). False (1639) when refused.
// A dry run makes and takes over nothing: its folder is only read, by
// AcceptTargetFolder.
bool AcceptChosenFolder(run::InstallRunKind kind, bool handset, bool dry_run, std::wstring* chosen_folder,
                        std::vector<std::wstring>* created) {
  if (chosen_folder->empty()) return true;
  if (handset || kind == run::InstallRunKind::kIncremental) {
    Trace(__func__, L"/DIR does not apply to a handset or incremental run; ignored");
    chosen_folder->clear();
    return true;
  }
  if (run::RunsWithoutAsking(kind) && !dry_run) {
    const InstallDirVerdict verdict = CheckInstallDirOnMachine(*chosen_folder, created);
    if (verdict != InstallDirVerdict::kUsable) {
      Trace(__func__, L"/DIR folder " + *chosen_folder + L" " + DescribeInstallDirVerdict(verdict));
      RemoveCreatedFoldersIfEmpty(*created);
      return false;
    }
  }
  Trace(__func__, L"install folder from /DIR: " + *chosen_folder);
  return true;
}

// The folder a run that nobody is asked in (an update included), or one
// given "/DIR=", would install into, judged as the install page would judge it but before
// anything changes: nothing is removed, unregistered or staged for a
// folder that is then refused. That covers an earlier installation in a
// folder others can change (an update would run regsvr32 on its DLLs, and
// the install page would refuse the folder after its removal): the run
// ends with 1639 and changes nothing. Only read: a dry run sees the same.
// A handset's folder has its own rules; an attended run without "/DIR="
// has the wizard's folder box.
bool AcceptTargetFolder(run::InstallRunKind kind, const run::RunContext& context, const std::wstring& phone_folder) {
  if (kind == run::InstallRunKind::kHandset) return true;
  const bool unattended = run::RunsWithoutAsking(kind) || kind == run::InstallRunKind::kIncremental;
  if (!unattended && context.chosen_install_folder.empty()) return true;
  const run::InstallFacts facts = run::DetectInstallFacts(machine::RealRunMachine(), context, kind, phone_folder);
  const std::wstring folder = run::OneClickInstallFolder(kind, facts, phone_folder, nullptr);
  if (folder.empty()) return true;
  const InstallFolderUse use = DecideInstallFolderUse(system::ReadInstallFolderFacts(folder));
  if (!IsRefusal(use)) return true;
  Trace(__func__, L"install folder " + folder + L" " + DescribeInstallFolderUse(use) +
                      L"; nothing changed, ending with 1639");
  return false;
}

// The packages checked before anything is unpacked: the setup module
// always, the product too in a run without windows (such a run ends at
// once). In a run with windows a damaged setup module is told in the
// program's own words (its string table cannot be trusted), and the
// product, by far the larger package, is checked on a thread of its own
// while the welcome page is up (app/product_check.h).
bool CheckPackagesAtStart(HINSTANCE resources, bool silent, CProductCheck* product_check) {
  if (!CheckPackageAtStart(resources, kSetupModule, !silent)) return false;
  if (silent && !CheckPackageAtStart(resources, kProduct, false)) return false;
  if (!silent && product_check->Start() != workers::CBaseThread::kOk) {
    Trace(__func__, L"the product check did not start");
  }
  return true;
}

// An update in place that a kill or a power cut left open ends before this
// run looks at the computer: rolled back, or finished when it had ended
// well. It can lie beside the registered installation, the default folder
// or the "/DIR=" folder.
// Only an intact installer acts on one: |product_intact| is asked first
// (a run with windows checks its product on a thread of its own); false
// when it is not, the run then ending with 1603.
bool EndInterruptedUpdates(const std::wstring& chosen_folder, const std::function<bool()>& product_intact) {
  run::RunMachine& machine = machine::RealRunMachine();
  std::vector<std::wstring> folders = {machine.RecordedInstallFolder(), machine.DefaultInstallFolder(), chosen_folder};
  bool checked = false;
  for (size_t i = 0; i < folders.size(); ++i) {
    bool seen = folders[i].empty();
    for (size_t j = 0; j < i && !seen; ++j) seen = PathsEqual(folders[i], folders[j]);
    if (seen || !machine.FolderExists(run::UpdateWorkFolderOf(folders[i]))) continue;
    if (!checked && !product_intact()) {
      Trace(__func__, L"the installer is damaged: an update cut short is left as it is");
      return false;
    }
    checked = true;
    const machine::InterruptedUpdate result = machine::EndInterruptedUpdate(folders[i]);
    if (result != machine::InterruptedUpdate::kNone) {
      Trace(__func__, folders[i] + L": " + machine::DescribeInterruptedUpdate(result));
    }
  }
  return true;
}

// Records of the setup messages still alive when the run ends were lost
// on the way (never freed): traced, the run's result stands.
void TraceLostSetupRecords() {
  const long live = protocol::LiveSetupMsgCount();
  if (live != 0) Trace(__func__, std::to_wstring(live) + L" setup-message records were never freed");
}

}  // namespace

namespace {

// The run once the command line is read and the log open; returns the exit
// code. |report| is filled as the run goes. With |dry_run| (a "/PLAN"
// run) the run ends once it has planned, |*dry_run| holding the plan, and
// changes nothing. |*ran|: the run got as far as its pages.
int Install(HINSTANCE resources, RunFlags& flags, bool parsed, const std::wstring& log,
            system::LinkScope link_scope, ReportFile* report, run::DryRun* dry_run, bool* ran) {
  std::wstring chosen_folder;
  ExitCode refused = kExitBadCommandLine;
  if (!AcceptCommandLine(flags, parsed, &chosen_folder, &refused)) return refused;

  if (!TakeSingleInstanceMutex(kSetupMutexName)) {
    Trace(__func__, L"another installer is running");
    return kExitAnotherInstaller;
  }
  report->Save("checks");

  if (!zem::win::InitCommonControlsFromSystem(0xFF)) Trace(__func__, L"the common controls could not be set up");
  const bool silent = flags.no_show || flags.plugs_man || flags.usb_phone;
  CProductCheck product_check(resources);
  zem::win::TraceMark("self-check");
  if (!CheckPackagesAtStart(resources, silent, &product_check)) return kExitFailed;
  ProductCheckGate product_gate(&product_check, true);
  if (dry_run) {
    Trace(__func__, L"dry run: an update cut short is left as it is");
  } else if (!EndInterruptedUpdates(chosen_folder, [&] { return silent || product_gate.ConfirmProductIntact(); })) {
    return kExitFailed;
  }

  // Everything the run writes for itself goes into its own new folder,
  // removed again whenever the run ends (|work| goes last).
  zem::win::TraceMark("setup-module");
  system::WorkFolder work = system::WorkFolder::Create();
  if (!work) {
    Trace(__func__, L"no work folder");
    return kExitFailed;
  }
  const std::wstring setup_module = work.Join(system::kSetupModuleFolderName);
  if (!UnpackSetupModule(resources, setup_module, work.Join(kDecodeFileName))) return kExitFailed;
  if (!LoadSkinEngineFrom(setup_module, silent)) return kExitFailed;

  zem::win::TraceMark("preparation");
  config::InstallConfig install_config;
  if (!config::ReadInstallConfig(setup_module, &install_config)) {
    Trace(__func__, L"configure\\install_conf.xml is missing");
    ShutDownSkinAndSetupModule(setup_module);
    return kExitFailed;
  }
  Trace(__func__, L"install mode \"" + install_config.mode + L"\"");
  product_gate.set_show_notice(install_config.mode != L"1");  // an update shows no windows
  const run::InstallRunKind kind =
      run::DecideInstallRunKind(run::RunRequestOf(flags.no_show, flags.plugs_man, flags.usb_phone, install_config.mode));
  std::vector<std::wstring> chosen_folder_created;
  if (!AcceptChosenFolder(kind, flags.usb_phone != 0, dry_run != nullptr, &chosen_folder, &chosen_folder_created)) {
    ShutDownSkinAndSetupModule(setup_module);
    return kExitBadCommandLine;
  }
  // An update changes the installation before its extraction (DLLs
  // unregistered, listed files deleted), and a run with windows checks the
  // product on a thread of its own: an update waits for that check first,
  // so that a damaged one changes nothing.
  if (!silent && kind == run::InstallRunKind::kIncremental && !product_gate.ConfirmProductIntact()) {
    Trace(__func__, L"the update is damaged: ending with 1603 before anything changes");
    ShutDownSkinAndSetupModule(setup_module);
    return kExitFailed;
  }
  run::RunContext context = run::DefaultRunContext();
  context.install_config = install_config;
  context.setup_module_folder = setup_module;
  context.earlier_uninstaller_log = EarlierUninstallerLog(log);
  if (!silent) context.confirm_product_intact = [&product_gate] { return product_gate.ConfirmProductIntact(); };
  context.product_bytes = EmbeddedPackageContentBytes(resources, ZEM_IDR_PRODUCT_XML, ZEM_IDR_PRODUCT_DATA);
  Trace(__func__, L"product size " + std::to_wstring(context.product_bytes) + L" bytes (its catalog)");
  context.product_files = EmbeddedPackageFilePaths(resources, ZEM_IDR_PRODUCT_XML, ZEM_IDR_PRODUCT_DATA);
  context.chosen_install_folder = chosen_folder;
  context.link_scope = link_scope;
  if (!AcceptTargetFolder(kind, context, flags.phone_folder)) {
    RemoveCreatedFoldersIfEmpty(chosen_folder_created);
    ShutDownSkinAndSetupModule(setup_module);
    return kExitBadCommandLine;
  }
  if (dry_run) {
    *dry_run = PlanDryRun(resources, machine::RealRunMachine(), context, kind, flags.phone_folder, link_scope);
    // What the folder check made goes again: a dry run keeps nothing.
    RemoveCreatedFoldersIfEmpty(chosen_folder_created);
    ShutDownSkinAndSetupModule(setup_module);
    return kExitDone;
  }
  // The pages' state for this run; it outlives them (the engine's unload
  // below releases them).
  run::RunSession session(std::move(context), machine::RealRunMachine());
  session.SetReportSink(report);
  ui::pages::SetupPages pages(session);

  *ran = true;
  LPARAM reason = kNoQuitReason;
  {
    CinstallDlg dialog(resources, [&](HWND window) {
      return SelectRunMode(session, window, flags.plugs_man, flags.no_show, flags.usb_phone,
                           install_config.mode, flags.phone_folder);
    });
    dialog.extraction_worker().SetTempFile(work.Join(kDecodeFileName));
    if (!silent) dialog.SetProductGate([&product_gate] { return product_gate.ConfirmProductIntact(); });
    reason = dialog.RunModal();
  }  // the product's extraction worker has ended here

  zem::win::TraceMark("ending");
  ShutDownSkinAndSetupModule(setup_module);  // the workers have ended
  TraceLostSetupRecords();
  const int exit_code = ExitCodeForQuitReason(reason);
  // An update in place ends with the run: the old version goes once the
  // run has ended well; after a failure or a cancel it is put back.
  const run::UpdateEnd update = session.machine().EndUpdate(exit_code == kExitDone);
  if (exit_code != kExitDone && update == run::UpdateEnd::kRolledBack) {
    Trace(__func__, L"the earlier version is back as it was");
  }
  // What the run made for the "/DIR=" folder goes again when nothing was
  // installed into it (the main dialog has removed what was extracted).
  if (exit_code != kExitDone) RemoveCreatedFoldersIfEmpty(chosen_folder_created);
  return exit_code;
}

}  // namespace

int RunInstaller(HINSTANCE resources, const std::wstring& command_line, system::LinkScope link_scope) {
  RunFlags flags;
  std::wstring arguments = ArgumentsAfterProgramName(command_line);
  const bool parsed = ParseCommandLine(arguments, &flags);
  const std::wstring log = OpenRunLog(flags.log);
  zem::win::TraceMark("start");
  Trace(__func__, L"command line: " + arguments);
  ReportFile report(flags.report, false);
  report.Save("start");
  run::DryRun dry_run;
  bool ran = false;
  int exit_code =
      Install(resources, flags, parsed, log, link_scope, &report, flags.plan.present ? &dry_run : nullptr, &ran);
  if (flags.plan.present && !flags.plan.file.empty()) {
    // The code the run would start from; 0: it could go ahead.
    dry_run.exit_code = exit_code;
    if (!WritePlanFile(flags.plan.file, dry_run)) exit_code = kExitFailed;
  }
  report.End(exit_code);
  // An early end says why where it ends; a run that had its pages says
  // how it ended.
  if (ran) Trace(__func__, L"done; exit code " + std::to_wstring(exit_code));
  zem::win::TraceMark("exit");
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
