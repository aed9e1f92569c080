/*
 * Carries a removal from the confirm view to its quit reason, driven by clicks, the view's timer
 * and the worker's reports. Begin settles the folder and the plan; the plan's steps then run in
 * order up to the worker step, which only arms the timer. OnTimer starts the worker, whose reports
 * move the percent until one reaches 100 and brings the done view. The session keeps the counters,
 * so they are not reset here.
 */
#include "run/win/removal_run.h"

#include "base/path_compare.h"
#include "base/win/trace.h"
#include "run/win/install_run.h"
#include "run/win/running_client.h"

namespace zem::run {

using zem::win::Trace;

namespace {

// "C:\" becomes "C:", and a path of backslashes alone becomes empty, which both callers treat as
// no folder.
std::wstring WithoutTrailingBackslashes(std::wstring folder) {
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

std::wstring ExecutableFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A path that does not fit is cut and its length comes back as MAX_PATH, so it is dropped rather
  // than used as a wrong folder.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  const std::wstring full(path, length);
  const size_t slash = full.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash);
}

}  // namespace

std::wstring UninstallModuleFolder(const std::wstring& uninstall_folder) {
  std::wstring folder = WithoutTrailingBackslashes(uninstall_folder);
  return folder.empty() ? ExecutableFolder() : folder;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  const std::wstring left = WithoutTrailingBackslashes(a);
  const std::wstring right = WithoutTrailingBackslashes(b);
  if (left.empty() || right.empty()) return false;
  return PathsEqual(left, right);
}

// This plan only stands in until Begin replaces it with one made from the real facts.
RemovalRun::RemovalRun(RunSession& session, RemovalView& view, win::CriticalSection& lock)
    : session_(session), view_(view), lock_(lock), plan_(BuildRemovalPlan(RemovalRunKind::kAttended, {})) {}

RemovalRun::~RemovalRun() {
  // The worker reports to the page's window and reads the engine's texts:
  // it must be done before either goes away.
  if (!worker_) return;
  worker_->WaitForEnd();
  if (worker_->FolderRefused()) session_.NoteRemovalRefused();
}

void RemovalRun::Begin(RemovalRunKind kind) {
  ZEM_CHECK_THREAD(ui_thread_);
  GoToPhase(RemovalPhase::kConfirm);
  RemovalFacts& facts = facts_;
  facts.folder = UninstallModuleFolder(session_.context().uninstall_folder);
  facts.recorded_folder = session_.machine().RecordedInstallFolder();
  // SameFolder is false for an empty path, so a computer with no recorded install folder counts as
  // outside too.
  facts.outside_install_folder = !SameFolder(facts.folder, facts.recorded_folder);
  if (facts.outside_install_folder) {
    Trace(__func__, facts.folder + L" is not the recorded install folder (" + facts.recorded_folder + L"): unattended");
  }
  plan_ = BuildRemovalPlan(kind, facts);
  for (const std::wstring& line : DescribeRemovalPlan(plan_)) Trace(__func__, line);
  session_.ReportRun(RemovalRunKindName(plan_.kind), facts.folder);
  session_.ReportStep("confirm", L"plan", StepResult::kDone);
  if (plan_.starts_by_itself) OnBtnStartUninstall();
}

void RemovalRun::OnBtnStartUninstall() {
  ZEM_CHECK_THREAD(ui_thread_);
  for (const PlannedRemovalStep& step : plan_.steps) {
    const wchar_t* name = step.step == RemovalStep::kCloseClient ? L"close client" : L"uninstall worker";
    if (!Apply(step)) {
      // The worker goes on from the timer; anything else ended the run.
      const bool going_on = step.step == RemovalStep::kUninstallWorker;
      session_.ReportStep("removal", name, going_on ? StepResult::kGoingOn : StepResult::kEndedRun);
      return;
    }
    session_.ReportStep("removal", name, StepResult::kDone);
  }
}

bool RemovalRun::Apply(const PlannedRemovalStep& step) {
  RunMachine& machine = session_.machine();
  switch (step.step) {
    case RemovalStep::kCloseClient:
      // Without step.ask the function passed is empty, so the view is not asked.
      switch (EndRunningClient(machine, machine.ClientRunning(),
                               step.ask ? std::function<ClientPrompt()>([this] { return view_.AskToCloseClient(); })
                                        : nullptr,
                               __func__)) {
        case RunningClient::kNoPrompt:
          return false;
        case RunningClient::kKept:
          QuitAndHide(setup_msgs::kQuitAbandoned);
          return false;
        case RunningClient::kNotRunning:
        case RunningClient::kEnded:
          return true;
      }
      return true;
    case RemovalStep::kUninstallWorker:
      // Read before the progress view replaces the confirm view. When the plan does not take the
      // choice from the box, the view is not asked and the profile stays. The value later sets
      // both the worker's job and the quit reason.
      delete_user_info_ = step.profile_from_box && view_.DeleteUserInfoTicked();
      // Points into plan_.steps, so plan_ must not be replaced before the timer has used it.
      worker_step_ = &step;
      GoToPhase(RemovalPhase::kProgress);
      view_.StartTimer(step.start_delay_ms);
      return false;  // the worker starts from the timer
  }
  return false;
}

void RemovalRun::OnTimer() {
  ZEM_CHECK_THREAD(ui_thread_);
  // One timer serves two waits: the worker's delayed start, and the end of a run that started by
  // itself.
  if (phase_ == RemovalPhase::kProgress && worker_step_) {
    const PlannedRemovalStep& step = *worker_step_;
    // Cleared first, so that a further tick cannot start a second worker.
    worker_step_ = nullptr;
    StartUninstallWorker(step);
  }
  if (auto_finish_) {
    Trace(__func__, L"unattended end");
    QuitAndHide(DoneReason());
  }
}

void RemovalRun::StartUninstallWorker(const PlannedRemovalStep& step) {
  UninstallWorkerJob job;
  job.report_to = view_.ReportWindow();
  job.folder = step.folder;
  job.remove_profile = delete_user_info_;
  job.remove_shortcuts_and_registry = step.remove_shortcuts_and_registry;
  job.skip_unregistration = step.skip_unregistration;
  Trace(__func__, step.folder + L": profile " + std::to_wstring(job.remove_profile ? 1 : 0) +
                      L", shortcuts and registry " + std::to_wstring(job.remove_shortcuts_and_registry ? 1 : 0) +
                      L", unregistration skipped " + std::to_wstring(job.skip_unregistration ? 1 : 0));
  worker_ = session_.machine().StartUninstallWorker(job);
  if (!worker_) {
    // Nothing would ever report: the progress view refuses to close, so the
    // run ends here as failed.
    Trace(__func__, L"the uninstall worker did not start: the run ends as failed");
    QuitAndHide(setup_msgs::kQuitPlainClose);
  }
}

void RemovalRun::OnProcessSetupMsg(WPARAM wparam) {
  ZEM_CHECK_THREAD(ui_thread_);
  win::AutoLock guard(lock_);
  IncomingSetupMsg record(wparam);
  if (!record) return;
  session_.ReportProgress(*record.get(), 0);
  HandleSetupMsg(*record.get());
}

void RemovalRun::HandleSetupMsg(const SetupMsg& msg) {
  ProgressCounters& counters = session_.removal_counters();
  const ReportRule rule = plan_.progress.RuleFor(msg.code);
  // Counted before the percent is worked out, so the report includes its own deletion: with 4
  // counted so far, PercentOf and ProgressShown both get 5.
  if (rule.counter == ReportCounter::kDeletions) ++counters.deletions;
  const int p = plan_.progress.PercentOf(rule, counters.deletions);
  const std::wstring text = StatusTextOf(rule, msg.text);
  if (ProgressShown(counters.last_percent, p, counters.deletions)) {
    view_.ShowProgress(p, text);
    status_text_ = text;
  }
  if (p == 100) GoToPhase(RemovalPhase::kDone);
  // Stored after the display test, which needs the previous percent, and also for reports that
  // were not shown.
  counters.last_percent = p;
}

void RemovalRun::GoToPhase(RemovalPhase phase) {
  phase_ = phase;
  view_.ShowPhase(phase);
  if (phase != RemovalPhase::kDone) return;
  Trace(__func__, L"done view");
  if (plan_.starts_by_itself) {
    auto_finish_ = true;
    view_.StartTimer(plan_.auto_end_ms);
  }
}

void RemovalRun::OnCancelClicked() {
  ZEM_CHECK_THREAD(ui_thread_);
  Trace(__func__, L"cancelled by the user");
  QuitAndHide(setup_msgs::kQuitAbandoned);
}

void RemovalRun::OnBtnFinish() { QuitAndHide(DoneReason()); }

// Does not hide the view as the other ends do, because the caller closes the window on true.
bool RemovalRun::DoCloseQuery() {
  ZEM_CHECK_THREAD(ui_thread_);
  ZEM_CHECK_THREAD(ui_thread_);
  if (phase_ == RemovalPhase::kProgress) return false;
  session_.PostToMainDialog(setup_msgs::kCmdQuit, phase_ == RemovalPhase::kConfirm ? setup_msgs::kQuitAbandoned : DoneReason());
  return true;
}

// Follows the choice made at the start, not what the worker managed to delete.
LPARAM RemovalRun::DoneReason() const {
  return delete_user_info_ ? setup_msgs::kQuitUninstalledWithData : setup_msgs::kQuitFinished;
}

// Neither stops nor waits for the worker; the destructor does the waiting.
void RemovalRun::QuitAndHide(LPARAM reason) {
  session_.PostToMainDialog(setup_msgs::kCmdQuit, reason);
  view_.Hide();
}

}  // namespace zem::run
