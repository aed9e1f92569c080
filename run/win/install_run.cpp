#include "run/win/install_run.h"

#include <utility>

#include "base/file_system.h"
#include "base/win/trace.h"
#include "run/win/tray_icon.h"

namespace zem::run {

using zem::win::Trace;

namespace {

// The size of the file at |path|; 0 when it cannot be read.
uint64_t FileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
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
  if (worker_) worker_->WaitForEnd();
}

void InstallRun::SetPlan(InstallPlan plan) {
  ZEM_CHECK_THREAD(ui_thread_);
  plan_ = std::move(plan);
  folder_ = plan_.folder;
  // The tray icon of a run nobody watches tells of an install.
  if (plan_.unattended) session_.tray_icon().SetInstallMode(true);
}

// ---- The steps ------------------------------------------------------------------------

void InstallRun::Begin(std::vector<std::wstring> created) {
  ZEM_CHECK_THREAD(ui_thread_);
  phase_ = InstallPhase::kProgress;
  view_.ShowPhase(phase_);
  for (const std::wstring& line : DescribeInstallPlan(plan_)) Trace(__func__, line);
  created_ = std::move(created);
  if (plan_.unattended) session_.tray_icon().SetInstallMode(true);
  session_.ReportRun(InstallRunKindName(plan_.kind), folder_);
  RunStepsFrom(plan_.FirstStepOf(StepPhase::kInstall));
}

void InstallRun::FinishSetup() { RunStepsFrom(plan_.FirstStepOf(StepPhase::kAfterExtraction)); }

void InstallRun::RunStepsFrom(size_t first) {
  for (size_t i = first; i < plan_.steps.size(); ++i) {
    const InstallStep step = plan_.steps[i].step;
    const char* phase = PhaseOf(step) == StepPhase::kInstall ? "install" : "after extraction";
    switch (Apply(plan_.steps[i], i)) {
      case StepEnd::kNext:
        session_.ReportStep(phase, StepName(step), StepResult::kDone);
        break;
      case StepEnd::kLater:
        session_.ReportStep(phase, StepName(step), StepResult::kGoingOn);
        return;
      case StepEnd::kRunEnded:
        session_.ReportStep(phase, StepName(step), StepResult::kEndedRun);
        return;
    }
    if (quitting_) return;
  }
}

InstallRun::StepEnd InstallRun::Apply(const PlannedStep& step, size_t index) {
  HWND own = view_.ReportWindow();
  if (!own) return StepEnd::kRunEnded;
  RunMachine& machine = session_.machine();
  switch (step.step) {
    case InstallStep::kCloseClient:
    case InstallStep::kAskToRemoveEarlier:
    case InstallStep::kConfirmProduct:
    case InstallStep::kRemoveEarlier:
      // The welcome page's; a plan that lists one after the install page's
      // first step fails the run rather than skip it.
      Trace(__func__, std::wstring(L"not a step of the install page: ") + StepName(step.step));
      FailRun();
      return StepEnd::kRunEnded;
    case InstallStep::kEndGuardProcess:
      machine.EndGuardProcess();
      if (plan_.unattended) session_.tray_icon().Start();
      return StepEnd::kNext;
    case InstallStep::kUnregisterDlls:
      for (const std::wstring& file : step.files) {
        const bool ok = machine.UnregisterDll(file);
        SendSetupMsgToSelf(own, setup_msgs::kMsgDllUnregistered, ok ? 1 : 0, file);
      }
      return StepEnd::kNext;
    case InstallStep::kDeleteFiles:
      for (const std::wstring& file : step.files) {
        const uint64_t bytes = FileBytes(file);
        const bool ok = machine.DeleteProductFile(file);
        if (ok && session_.report()) session_.report()->bytes_removed += bytes;
        SendSetupMsgToSelf(own, setup_msgs::kMsgFileRemoved, ok ? 1 : 0, file);
      }
      return StepEnd::kNext;
    case InstallStep::kBeginUpdate: {
      UpdateJournal journal;
      journal.folder = step.folder;
      journal.unregistered = RelativeTo(step.folder, step.files);
      journal.registered = RelativeTo(step.folder, step.new_dlls);
      if (!machine.BeginUpdate(journal)) {
        Trace(__func__, step.folder + L": the update in place cannot begin");
        FailRun();
        return StepEnd::kRunEnded;
      }
      return StepEnd::kNext;
    }
    case InstallStep::kStageInstalled:
      if (!machine.StageInstalledCopy(step.files)) {
        Trace(__func__, step.folder + L": cannot be staged");
        FailRun();
        return StepEnd::kRunEnded;
      }
      return StepEnd::kNext;
    case InstallStep::kSwap:
      if (!machine.SwapUpdate(step.files)) {
        Trace(__func__, step.folder + L": the new version could not take its place");
        FailRun();
        return StepEnd::kRunEnded;
      }
      return StepEnd::kNext;
    case InstallStep::kPrepareFolder:
      // A folder outside Program Files is made before the extraction,
      // writable by administrators only, or an empty one taken over. A
      // link on the path, or a folder others may have filled, ends the
      // run before anything is written there.
      if (!IsUsable(machine.PrepareInstallFolder(step.folder, false, &created_))) {
        Trace(__func__, step.folder + L": no folder to install into");
        FailRun();
        return StepEnd::kRunEnded;
      }
      return StepEnd::kNext;
    case InstallStep::kExtract:
      extract_folder_ = step.folder;
      win::TraceMark("extraction");
      if (!session_.RequestExtraction(own, step.folder, std::move(created_))) {
        FailRun();
        return StepEnd::kRunEnded;
      }
      if (phase_ == InstallPhase::kProgress) prompt_open_ = false;
      return StepEnd::kLater;  // the rest once the extraction has ended (FinishSetup)
    case InstallStep::kRegisterDlls:
      for (const std::wstring& file : step.files) {
        const bool ok = machine.RegisterDll(file);
        SendSetupMsgToSelf(own, setup_msgs::kMsgDllRegistered, ok ? 1 : 0, file);
      }
      return StepEnd::kNext;
    case InstallStep::kReportUpdated:
      SendSetupMsgToSelf(own, setup_msgs::kMsgShortcutCreated, 1, L"");
      return StepEnd::kNext;
    case InstallStep::kVcRuntime:
      win::TraceMark("runtime");
      view_.DisableCancel();
      switch (machine.StartVcRuntime(step.folder, &runtime_)) {
        case RuntimeStart::kPresent:
          return StepEnd::kNext;
        case RuntimeStart::kNotStarted:
          FailRun();
          return StepEnd::kRunEnded;
        case RuntimeStart::kStarted:
          // The pages go on while msiexec runs; the timer looks at it and
          // goes on with the next step (PollRuntime).
          runtime_step_ = index;
          runtime_started_ms_ = ::GetTickCount64();
          view_.StartTimer(step.poll_ms);
          return StepEnd::kLater;
      }
      return StepEnd::kNext;
    case InstallStep::kInstallWorker:
      Trace(__func__, L"install worker for " + step.folder);
      if (!StartInstallWorker(step.folder)) {
        FailRun();
        return StepEnd::kRunEnded;
      }
      return StepEnd::kNext;
  }
  return StepEnd::kNext;
}

void InstallRun::PollRuntime() {
  if (quitting_) return;
  const PlannedStep& step = plan_.steps[runtime_step_];
  if (::WaitForSingleObject(runtime_.Get(), 0) == WAIT_TIMEOUT) {
    if (::GetTickCount64() - runtime_started_ms_ < step.limit_ms) {
      view_.StartTimer(step.poll_ms);
      return;
    }
    Trace(__func__, L"the runtime's install did not end within " + std::to_wstring(step.limit_ms / 1000) +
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
  session_.ReportStep("after extraction", StepName(step.step), StepResult::kDone);
  RunStepsFrom(runtime_step_ + 1);
}

bool InstallRun::StartInstallWorker(const std::wstring& folder) {
  // The product is in place: the folder is marked as an install folder of
  // the product, the only kind besides the registered one an uninstall may
  // empty. Without it the folder can still be removed as the registered
  // one.
  if (!session_.machine().MarkInstallFolder(folder)) Trace(__func__, L"cannot mark " + folder);
  InstallWorkerJob job;
  job.report_to = view_.ReportWindow();
  job.folder = folder;
  job.build_ini = BuildIniPathIn(folder);
  job.setup = plan_.worker;
  job.product_bytes = session_.context().product_bytes;
  job.link_scope = session_.context().link_scope;
  worker_ = session_.machine().StartInstallWorker(job);
  return worker_ != nullptr;
}

// ---- Reports ----------------------------------------------------------------------------

void InstallRun::OnProcessSetupMsg(WPARAM wparam) {
  ZEM_CHECK_THREAD(ui_thread_);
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

std::wstring InstallRun::ProductFileNamed(const std::wstring& name) {
  const std::vector<std::wstring>& files = session_.context().product_files;
  auto named = [&name](const std::wstring& path) {
    return path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
           (path.size() == name.size() || path[path.size() - name.size() - 1] == L'\\');
  };
  // The files are extracted in the catalog's order: the next one of that
  // name from where the last one was found (a file written again is found
  // again), else any of that name.
  for (size_t i = product_file_cursor_; i < files.size(); ++i) {
    if (named(files[i])) {
      product_file_cursor_ = i;
      return files[i];
    }
  }
  for (const std::wstring& path : files) {
    if (named(path)) return path;
  }
  return name;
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
  if (session_.report()) {
    const bool written = msg.code == setup_msgs::kMsgExtractFile && msg.value != 0;
    session_.ReportProgress(msg, written ? FileBytes(JoinPath(extract_folder_, NativePath(ProductFileNamed(msg.text))))
                                         : 0);
  }
  const ReportRule rule = plan_.progress.RuleFor(msg.code);
  const std::wstring status = StatusTextOf(rule, msg.text);
  int p = plan_.progress.PercentOf(rule, CountFor(rule.counter));
  ProgressCounters& counters = session_.install_counters();

  if (msg.code == setup_msgs::kMsgExtractFile) session_.tray_icon().SetPercent(p);
  if (msg.code == setup_msgs::kMsgExtractEnded) {
    win::TraceMark("extraction-end");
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
    const CopyRetryAnswer answer = view_.AskToRetryCopy(msg.text);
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
  win::TraceMark("finish");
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
  const LinkScope scope = session_.context().link_scope;
  for (FinishAction action : actions) {
    session_.ReportStep("finish", FinishActionName(action), StepResult::kDone);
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
  ZEM_CHECK_THREAD(ui_thread_);
  RunActions(plan_.finish);
  Trace(__func__, L"finished");
  DoPostExitApp(true);
  view_.Hide();
}

void InstallRun::OnBtnTryNow() {
  ZEM_CHECK_THREAD(ui_thread_);
  RunActions(plan_.try_now);
  DoPostExitApp(true);
  view_.Hide();
}

void InstallRun::OnTimer() {
  ZEM_CHECK_THREAD(ui_thread_);
  if (runtime_) {
    PollRuntime();
    return;
  }
  if (end_action_ == EndAction::kFinish) OnBtnFinish();
  if (end_action_ == EndAction::kCancel) OnCancel();
}

bool InstallRun::DoCloseQuery() {
  ZEM_CHECK_THREAD(ui_thread_);
  if (phase_ == InstallPhase::kFinish) {
    OnBtnFinish();
    return true;
  }
  Trace(__func__, L"asking");
  const CancelAnswer answer = view_.AskToCancel(phase_ == InstallPhase::kProgress, &prompt_open_);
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
  ZEM_CHECK_THREAD(ui_thread_);
  if (phase_ == InstallPhase::kFinish) return;
  const CancelAnswer answer = view_.AskToCancel(phase_ == InstallPhase::kProgress, &prompt_open_);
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
  if (worker_ && worker_->Running()) worker_->Stop();
  // An attended run tells the user; the notice's OK posts the same quit (a
  // second one is never read: the first ends the main dialog's loop). The
  // main dialog removes what the extraction made, and the exit code is 1603.
  if (!plan_.unattended) view_.ShowFailureNotice();
  Trace(__func__, L"the run ends as failed");
  session_.PostToMainDialog(setup_msgs::kCmdQuit, setup_msgs::kQuitPlainClose);
  view_.Hide();
}

void InstallRun::DoPostExitApp(bool finished) {
  ZEM_CHECK_THREAD(ui_thread_);
  if (plan_.unattended) session_.tray_icon().Stop();
  quitting_ = true;
  held_.Clear();
  if (!finished && worker_ && worker_->Running()) {
    Trace(__func__, L"stopping the install worker");
    worker_->Stop();
  }
  LPARAM reason = finished ? setup_msgs::kQuitFinished : setup_msgs::kQuitAbandoned;
  if (finished && registration_failed_) {
    Trace(__func__, L"the product is installed but not fully registered: ending as failed");
    reason = setup_msgs::kQuitPlainClose;
  }
  session_.PostToMainDialog(setup_msgs::kCmdQuit, reason);
}

}  // namespace zem::run
