// InstallRun: one install, carried out from its plan (run/install_plan.h),
// for the page that shows it (the one-click or the wizard page).
//
// It owns what the run holds between reports: the install worker and its
// start, the prompts' effect on the reports (completions and failed files
// held while the cancel prompt is open), the cancel / continue / quit
// logic, the percent and the display rule (with the session's run-wide
// counters), and the end of the run, posted to the main dialog as its quit
// reason (116 finished, 117 abandoned, 0 failed: the exit code).
//
// The page is its view (InstallView): it shows the phase, the percent and
// the status line it is told, answers whether its boxes are ticked, runs
// the end timer, and hands the run the user's clicks.
//
// Reports: OnProcessSetupMsg takes every WM_SETUP_MSG record the page's window
// gets, under the page's lock (re-entrant: the run's own reports 109, 110,
// 111 and 113 arrive inside the handling of another). A report that
// arrives while the cancel prompt is open is not acted on, except that a
// completion (105, 111) is kept and acted on once the prompt closes with
// "continue", so that the run never stops short of the finish view; and a
// file that could not be written is answered "write it again", which the
// extraction, paused while the prompt is open, does once the user goes on.
//
// Install worker: stopped when the run ends unfinished; a finished run
// lets it complete its link steps, and destruction (the page's, before
// the skin engine is unloaded) waits for it.
//
// Threads: user-interface thread only; the workers report from theirs.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/win/critical_section.h"
#include "base/win/thread_checker.h"
#include "run/install_plan.h"
#include "run/win/run_reports.h"
#include "run/win/run_session.h"
#include "run/win/run_view.h"

namespace zem::run {

enum class InstallPhase {
  kChoosing,  // before the run begins (the wizard's folder view)
  kProgress,
  kFinish,
};

enum class InstallBox { kStartAtBoot, kStartNow };

class InstallView : public RunView {
 public:
  virtual void ShowPhase(InstallPhase phase) = 0;
  // The progress view's Cancel, once the install worker is about to start.
  virtual void DisableCancel() = 0;
  virtual bool Ticked(InstallBox box) = 0;
  // The cancel prompt. When |in_progress| (the progress view shows),
  // |*prompt_open| is set before the prompt runs and the extraction is
  // paused meanwhile, resumed afterwards; the caller resets |*prompt_open|.
  virtual CancelAnswer AskToCancel(bool in_progress, bool* prompt_open) = 0;
  // The retry prompt for |file|, which could not be written.
  virtual CopyRetryAnswer AskToRetryCopy(const std::wstring& file) = 0;
  // The failure notice of an attended run (its OK ends the run as failed
  // too).
  virtual void ShowFailureNotice() = 0;

 protected:
  ~InstallView() = default;
};

class InstallRun : public PageRun {
 public:
  // What the end timer does: the finish steps, or the end of a run left
  // unfinished.
  enum class EndAction { kNothing, kFinish, kCancel };

  InstallRun(RunSession& session, InstallView& view, win::CriticalSection& lock);
  // Waits for a running install worker.
  ~InstallRun();
  InstallRun(const InstallRun&) = delete;
  InstallRun& operator=(const InstallRun&) = delete;

  // What the run will do and where (the plan names the install folder).
  // The page sets it whenever it changes, before the run begins.
  void SetPlan(InstallPlan plan);
  const InstallPlan& plan() const { return plan_; }

  // The progress view; the plan written to the log; the install page's
  // steps up to the extraction, into a folder whose missing folders the
  // page made already (|created|, the outermost first). Nothing happens
  // without a page window.
  void Begin(std::vector<std::wstring> created = {});

  // A WM_SETUP_MSG record (wParam as delivered).
  void OnProcessSetupMsg(WPARAM record) override;
  // The progress view's Cancel.
  void OnInstallCancel();
  // The title-bar close; true when the window may close.
  bool DoCloseQuery() override;
  void OnBtnTryNow();
  // The finish view's end (Finish, the unattended end).
  void OnBtnFinish();
  // The page's end timer ran out.
  void OnTimer() override;
  // Ends the run: 116 |finished|, else 117 (the worker is stopped).
  void DoPostExitApp(bool finished);

  InstallPhase phase() const { return phase_; }
  bool prompt_open() const { return prompt_open_; }
  bool quitting() const { return quitting_; }
  bool copy_failed() const { return copy_failed_; }
  bool registration_failed() const { return registration_failed_; }
  const std::wstring& folder() const { return folder_; }
  const std::wstring& status_text() const { return status_text_; }
  EndAction end_action() const { return end_action_; }

 private:

  // What a step did: the next one may follow, the run goes on later (the
  // extraction's end, the runtime's timer), or the run has ended.
  enum class StepEnd { kNext, kLater, kRunEnded };

  void HandleSetupMsg(SetupMsg& msg);
  // The steps after a well-ended extraction.
  void FinishSetup();
  // The plan's steps from |first| on, one after the other, until one goes
  // on later or ends the run.
  void RunStepsFrom(size_t first);
  // The one switch over the steps (|index|: the step's place in the plan).
  StepEnd Apply(const PlannedStep& step, size_t index);
  // The timer while msiexec runs: the next steps once it has ended, the
  // failed end once the runtime step's limit has passed.
  void PollRuntime();
  void GoToFinish();
  void RunActions(const std::vector<FinishAction>& actions);
  void ReplayHeldCompletions();
  // The run ends unfinished: 117.
  void OnCancel();
  // The product could not be installed: the failure notice in an attended
  // run, then 0 (1603); no step runs after it.
  void FailRun();
  [[nodiscard]] bool StartInstallWorker(const std::wstring& folder);
  int CountFor(ReportCounter counter);
  // The path in the product (relative, catalog form) of the file an
  // extraction report names by its name alone.
  std::wstring ProductFileNamed(const std::wstring& name);

  win::ThreadChecker ui_thread_;
  RunSession& session_;
  InstallView& view_;
  win::CriticalSection& lock_;
  InstallPlan plan_;
  std::wstring folder_;
  // Where the extraction writes (the install folder, or an update's staged
  // folder): the files its reports name are there.
  std::wstring extract_folder_;
  size_t product_file_cursor_ = 0;
  InstallPhase phase_ = InstallPhase::kChoosing;
  bool prompt_open_ = false;
  bool quitting_ = false;
  bool copy_failed_ = false;
  // A record or COM registration reported as failed: a finished run then
  // ends as failed (0, exit code 1603).
  bool registration_failed_ = false;
  EndAction end_action_ = EndAction::kNothing;
  std::wstring status_text_;
  HeldCompletions held_;
  std::unique_ptr<RunWorker> worker_;
  // Folders made for the run before its extraction, the outermost first.
  std::vector<std::wstring> created_;
  win::ScopedHandle runtime_;  // msiexec while it runs
  size_t runtime_step_ = 0;
  ULONGLONG runtime_started_ms_ = 0;
};

// The status line of |rule| for a report with |text|.
std::wstring StatusTextOf(const ReportRule& rule, const std::wstring& text);

}  // namespace zem::run
