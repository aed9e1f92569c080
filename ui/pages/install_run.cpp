#include "ui/pages/install_run.h"

#include <utility>

#include "base/win/trace.h"
#include "system/install_marker.h"
#include "ui/pages/install_steps.h"
#include "ui/pages/tray_icon.h"

namespace zem::ui::pages {

using zem::win::Trace;

namespace {

std::wstring WithTrailingBackslash(const std::wstring& folder) {
  if (!folder.empty() && folder.back() == L'\\') return folder;
  return folder + L"\\";
}

}  // namespace

std::wstring StatusTextOf(const ReportRule& rule, const std::wstring& text) {
  switch (rule.status) {
    case StatusForm::kNone: return std::wstring();
    case StatusForm::kUiText: return UiText(rule.ui_string);
    case StatusForm::kUiTextWithText: return UiTextWithText(rule.ui_string, text);
    case StatusForm::kReportText: return text;
  }
  return std::wstring();
}

InstallRun::InstallRun(RunSession& session, InstallView& view, win::CriticalSection& lock)
    : session_(session), view_(view), lock_(lock) {}

InstallRun::~InstallRun() {
  quitting_ = true;
  // A finished run lets the worker complete its last link steps; it must be
  // done before the engine (its texts) goes away.
  static_cast<void>(worker_.WaitForEnd(INFINITE));  // never times out
}

void InstallRun::SetPlan(InstallPlan plan, const std::wstring& folder) {
  plan_ = std::move(plan);
  folder_ = folder;
  // The tray icon of a run nobody watches tells of an install.
  if (plan_.unattended) session_.tray_icon().SetInstallMode(true);
}

// ---- The steps ------------------------------------------------------------------------

void InstallRun::Begin(std::vector<std::wstring> created) {
  phase_ = InstallPhase::kProgress;
  view_.ShowPhase(phase_);
  HWND own = view_.page().WindowHandle();
  CTrayICon& tray = session_.tray_icon();
  if (plan_.unattended) tray.SetInstallMode(true);
  const std::wstring base = WithTrailingBackslash(folder_);
  const config::InstallConfig& conf = session_.context().install_config;
  RunMachine& machine = session_.machine();
  for (InstallStep step : plan_.steps) {
    switch (step) {
      case InstallStep::kEndGuardProcess:
        machine.EndGuardProcess();
        if (!own) return;
        if (plan_.unattended) tray.Start();
        break;
      case InstallStep::kUnregisterDlls:
        for (const std::wstring& entry : conf.unregister_list) {
          const bool ok = machine.UnregisterDll(base + entry);
          SendSetupMsgToSelf(own, setup_msgs::kMsgDllUnregistered, ok ? 1 : 0, base + entry);
        }
        break;
      case InstallStep::kDeleteFiles:
        for (const std::wstring& entry : conf.delete_list) {
          const bool ok = machine.DeleteProductFile(base + entry);
          SendSetupMsgToSelf(own, setup_msgs::kMsgFileRemoved, ok ? 1 : 0, base + entry);
        }
        break;
      case InstallStep::kPrepareFolder:
        // A folder outside Program Files is made before the extraction,
        // writable by administrators only, or an empty one taken over. A
        // link on the path, or a folder others may have filled, ends the
        // run before anything is written there.
        if (!system::IsUsable(machine.PrepareInstallFolder(folder_, false, &created))) {
          Trace(__func__, folder_ + L": no folder to install into");
          FailRun();
          return;
        }
        break;
      case InstallStep::kExtract:
        if (!RequestProductExtraction(session_, own, folder_, __func__, std::move(created))) {
          FailRun();
          return;
        }
        if (phase_ == InstallPhase::kProgress) prompt_open_ = false;
        return;  // the rest once the extraction has ended
      default:
        break;
    }
  }
}

void InstallRun::FinishSetup() {
  size_t first = 0;
  while (first < plan_.steps.size() && plan_.steps[first] != InstallStep::kExtract) ++first;
  RunStepsFrom(first + 1);
}

void InstallRun::RunStepsFrom(size_t first) {
  HWND own = view_.page().WindowHandle();
  if (!own) return;
  const std::wstring base = WithTrailingBackslash(folder_);
  RunMachine& machine = session_.machine();
  for (size_t i = first; i < plan_.steps.size(); ++i) {
    switch (plan_.steps[i]) {
      case InstallStep::kRegisterDlls:
        for (const std::wstring& entry : session_.context().install_config.register_list) {
          const bool ok = machine.RegisterDll(base + entry);
          SendSetupMsgToSelf(own, setup_msgs::kMsgDllRegistered, ok ? 1 : 0, base + entry);
        }
        break;
      case InstallStep::kReportUpdated:
        SendSetupMsgToSelf(own, setup_msgs::kMsgShortcutCreated, 1, L"");
        break;
      case InstallStep::kVcRuntime:
        view_.DisableCancel();
        switch (machine.StartVcRuntime(folder_, &runtime_)) {
          case RuntimeStart::kPresent:
            break;
          case RuntimeStart::kNotStarted:
            FailRun();
            return;
          case RuntimeStart::kStarted:
            // The pages go on while msiexec runs; the timer looks at it
            // and goes on with the next step (PollRuntime).
            runtime_next_step_ = i + 1;
            runtime_started_ms_ = ::GetTickCount64();
            view_.StartTimer(plan_.runtime_poll_ms);
            return;
        }
        break;
      case InstallStep::kInstallWorker:
        Trace(__func__, L"install worker for " + folder_);
        if (!StartInstallWorker()) FailRun();
        break;
      default:
        break;
    }
    if (quitting_) return;
  }
}

void InstallRun::PollRuntime() {
  if (quitting_) return;
  if (::WaitForSingleObject(runtime_.Get(), 0) == WAIT_TIMEOUT) {
    if (::GetTickCount64() - runtime_started_ms_ < plan_.runtime_limit_ms) {
      view_.StartTimer(plan_.runtime_poll_ms);
      return;
    }
    Trace(__func__, L"the runtime's install did not end within " + std::to_wstring(plan_.runtime_limit_ms / 1000) +
                        L" s; it is left to finish, the run ends as failed");
    runtime_.Reset();
    FailRun();
    return;
  }
  DWORD code = 0;
  if (::GetExitCodeProcess(runtime_.Get(), &code)) {
    Trace(__func__, L"the runtime's install ended with " + std::to_wstring(code));
  }
  runtime_.Reset();
  RunStepsFrom(runtime_next_step_);
}

bool InstallRun::StartInstallWorker() {
  // The product is in place: the folder is marked as an install folder of
  // the product, the only kind besides the registered one an uninstall may
  // empty. Without it the folder can still be removed as the registered
  // one.
  if (!system::WriteInstallMarker(folder_)) Trace(__func__, L"cannot mark " + folder_);
  const InstallWorkerSetup& setup = plan_.worker;
  worker_.Init(view_.page().WindowHandle(), folder_.c_str(), BuildIniPathIn(folder_).c_str(), setup.handset ? 0 : 1,
               setup.handset ? 1 : 0);
  worker_.startupShortcut = setup.startup_shortcut ? 1 : 0;
  worker_.desktopShortcut = setup.desktop_shortcut ? 1 : 0;
  worker_.quickLaunchShortcut = setup.quick_launch_shortcut ? 1 : 0;
  worker_.programGroupShortcut = setup.program_group_shortcut ? 1 : 0;
  worker_.productBytes = session_.context().product_bytes;
  worker_.linkScope = session_.context().link_scope;
  return session_.machine().StartWorker(worker_);
}

// ---- Reports ----------------------------------------------------------------------------

void InstallRun::OnProcessSetupMsg(WPARAM wparam) {
  win::AutoLock guard(lock_);
  IncomingSetupMsg record(wparam);
  if (!record || quitting_) return;
  if (prompt_open_) {
    if (KeepFailedFileForLater(record.get())) return;
    held_.KeepIfCompletion(*record.get());
    return;
  }
  HandleSetupMsg(*record.get());
}

int InstallRun::CountFor(ReportCounter counter) {
  ProgressCounters& counters = session_.install_counters();
  switch (counter) {
    case ReportCounter::kFiles: return ++counters.files;
    case ReportCounter::kDeletions: return ++counters.deletions;
    case ReportCounter::kNone: break;
  }
  return 0;
}

void InstallRun::HandleSetupMsg(SetupMsg& msg) {
  const ReportRule rule = plan_.progress.RuleFor(msg.code);
  const std::wstring status = StatusTextOf(rule, msg.text);
  int p = plan_.progress.PercentOf(rule, CountFor(rule.counter));
  ProgressCounters& counters = session_.install_counters();

  if (msg.code == setup_msgs::kMsgExtractFile) session_.tray_icon().SetPercent(p);
  if (msg.code == setup_msgs::kMsgExtractEnded) {
    if (msg.value == 0) {
      FailRun();
      return;
    }
    // A file the user gave up on: the run is ending, and a product with a
    // file missing is never registered.
    if (copy_failed_ && plan_.give_up_ends_run) return;
    FinishSetup();
    if (quitting_) return;
  }
  if ((msg.code == setup_msgs::kMsgRegistryWritten || msg.code == setup_msgs::kMsgDllRegistered) &&
      msg.value == 0 && !registration_failed_) {
    // The product's records or a COM registration are missing: the run
    // goes on to its end (an install run again repairs it) and ends as
    // failed.
    Trace(__func__, L"not registered: " + msg.text + L"; the run will end with 1603");
    registration_failed_ = true;
  }
  if (msg.code == setup_msgs::kMsgExtractFile && msg.value == 0) {
    if (plan_.unattended) {
      // Nobody is there to answer a retry prompt (a full drive, a file in
      // use): the product cannot be complete, so nothing is registered.
      Trace(__func__, L"unattended run: " + msg.text + L" could not be written");
      FailRun();
      return;
    }
    // The user gave up on a file and the run is ending: later files that
    // fail (a full drive fails them all) are not asked about again.
    if (copy_failed_ && plan_.give_up_ends_run) return;
    const CopyRetryAnswer answer = AskToRetryCopy(view_.page(), msg.text, __func__);
    if (answer == CopyRetryAnswer::kNoPrompt) return;  // the worker skips the file
    if (answer == CopyRetryAnswer::kRetry) {
      msg.handled = 1;  // the worker writes the file again
      return;
    }
    copy_failed_ = true;
    p = 100;
  }

  const int display_count =
      plan_.progress.display_counter == ReportCounter::kFiles ? counters.files : counters.deletions;
  const bool rises = counters.last_percent < p;
  if (ProgressShown(counters.last_percent, p, display_count)) {
    view_.ShowProgress(p, status);
    status_text_ = status;
  }
  if (rises && p == 100) GoToFinish();
  counters.last_percent = p;
}

void InstallRun::GoToFinish() {
  phase_ = InstallPhase::kFinish;
  if (copy_failed_ && plan_.give_up_ends_run) {
    Trace(__func__, L"copy failed: the run ends");
    end_action_ = EndAction::kCancel;
    view_.StartTimer(plan_.auto_end_ms);
    return;
  }
  Trace(__func__, L"finish view");
  view_.ShowPhase(phase_);
  if (plan_.unattended) {
    Trace(__func__, copy_failed_ ? L"unattended end, copy failed" : L"unattended end");
    end_action_ = copy_failed_ ? EndAction::kCancel : EndAction::kFinish;
    view_.StartTimer(plan_.auto_end_ms);
  }
}

void InstallRun::ReplayHeldCompletions() {
  std::vector<SetupMsg> held = held_.Take();
  win::AutoLock guard(lock_);
  for (SetupMsg& msg : held) {
    if (quitting_ || prompt_open_) break;
    HandleSetupMsg(msg);
  }
}

// ---- The user's choices and the end of the run -----------------------------------------

void InstallRun::RunActions(const std::vector<FinishAction>& actions) {
  RunMachine& machine = session_.machine();
  const system::LinkScope scope = session_.context().link_scope;
  for (FinishAction action : actions) {
    switch (action) {
      case FinishAction::kCreateShortcuts:
        machine.CreateShortcuts(folder_, scope);
        break;
      case FinishAction::kStartupEntry:
        machine.CreateStartupEntry(folder_, scope);
        break;
      case FinishAction::kStartupEntryIfTicked:
        if (view_.Ticked(InstallBox::kStartAtBoot)) machine.CreateStartupEntry(folder_, scope);
        break;
      case FinishAction::kLaunchClient:
        Trace(__func__, L"client started");
        machine.LaunchClient(folder_);
        break;
      case FinishAction::kLaunchClientIfTicked:
        if (view_.Ticked(InstallBox::kStartNow)) {
          Trace(__func__, L"client started");
          machine.LaunchClient(folder_);
        }
        break;
      case FinishAction::kDeleteBuildIni:
        Trace(__func__, L"build.ini removed");
        machine.DeleteProductFile(BuildIniPathIn(folder_));
        break;
    }
  }
}

void InstallRun::OnBtnFinish() {
  RunActions(plan_.finish);
  Trace(__func__, L"finished");
  DoPostExitApp(true);
  view_.Hide();
}

void InstallRun::OnBtnTryNow() {
  RunActions(plan_.try_now);
  DoPostExitApp(true);
  view_.Hide();
}

void InstallRun::OnTimer() {
  if (runtime_) {
    PollRuntime();
    return;
  }
  if (end_action_ == EndAction::kFinish) OnBtnFinish();
  if (end_action_ == EndAction::kCancel) OnCancel();
}

bool InstallRun::DoCloseQuery() {
  if (phase_ == InstallPhase::kFinish) {
    OnBtnFinish();
    return true;
  }
  Trace(__func__, L"asking");
  const CancelAnswer answer = AskToCancel(session_, view_.page(), phase_ == InstallPhase::kProgress, &prompt_open_, __func__);
  if (answer == CancelAnswer::kNoPrompt) {
    // The window closes: without a quit the hidden main dialog would keep
    // the run alive for ever.
    FailRun();
    return true;
  }
  if (answer == CancelAnswer::kConfirmed) {
    Trace(__func__, L"cancelled by the user");
    DoPostExitApp(false);
    view_.Hide();
    return true;
  }
  if (phase_ == InstallPhase::kProgress) prompt_open_ = false;
  ReplayHeldCompletions();
  return false;
}

void InstallRun::OnInstallCancel() {
  if (phase_ == InstallPhase::kFinish) return;
  const CancelAnswer answer = AskToCancel(session_, view_.page(), phase_ == InstallPhase::kProgress, &prompt_open_, __func__);
  if (answer == CancelAnswer::kNoPrompt) return;
  if (answer == CancelAnswer::kConfirmed) {
    Trace(__func__, L"cancelled by the user");
    DoPostExitApp(false);
    view_.Hide();
  }
  if (phase_ == InstallPhase::kProgress) prompt_open_ = false;
  if (answer != CancelAnswer::kConfirmed) ReplayHeldCompletions();
}

void InstallRun::OnCancel() {
  Trace(__func__, L"the run ends unfinished");
  const bool progress = phase_ == InstallPhase::kProgress;
  if (progress) prompt_open_ = true;
  session_.PostToMainDialog(setup_msgs::kCmdPause, 0);
  session_.PostToMainDialog(setup_msgs::kCmdResume, 0);
  DoPostExitApp(false);
  view_.Hide();
  if (progress) prompt_open_ = false;
}

void InstallRun::FailRun() {
  if (quitting_) return;
  Trace(__func__, L"the product could not be installed");
  if (plan_.unattended) session_.tray_icon().Stop();
  quitting_ = true;
  held_.Clear();
  if (session_.machine().WorkerRunning(worker_)) session_.machine().StopWorker(worker_);
  EndRunAsFailed(session_, view_.page(), !plan_.unattended, __func__);
  view_.Hide();
}

void InstallRun::DoPostExitApp(bool finished) {
  if (plan_.unattended) session_.tray_icon().Stop();
  quitting_ = true;
  held_.Clear();
  if (!finished && session_.machine().WorkerRunning(worker_)) {
    Trace(__func__, L"stopping the install worker");
    session_.machine().StopWorker(worker_);
  }
  LPARAM reason = finished ? setup_msgs::kQuitFinished : setup_msgs::kQuitAbandoned;
  if (finished && registration_failed_) {
    Trace(__func__, L"the product is installed but not fully registered: ending as failed");
    reason = setup_msgs::kQuitPlainClose;
  }
  session_.PostToMainDialog(setup_msgs::kCmdQuit, reason);
}

}  // namespace zem::ui::pages
