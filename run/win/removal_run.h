// RemovalRun: one removal of an installation, carried out from its plan
// (run/removal_plan.h), for the removal page that shows it.
//
// It owns the uninstall worker and its start, the running-client step,
// the percent and the display rule (with the session's run-wide removal
// counters), and the end of the run, posted to the main dialog as its quit
// reason: 117 cancelled (Cancel, the close at the confirm view, a running
// client kept), 116 done, 120 done with the user information deleted, 0
// when the worker could not start. A worker that refused its folder
// (nothing removed) is noted in the session once it has ended, at the
// run's destruction: the program then ends as failed.
//
// The folder it removes ("module folder") is the run context's
// uninstall_folder: the folder the original uninst.exe was started from,
// also when the removal runs in a temporary copy of the uninstaller. Only
// when that is empty (never in the uninstaller program) it is the running
// executable's own folder. A module folder that is not the recorded
// install folder makes the run unattended, and keeps links, registry
// records, the profile and the DLL registrations.
//
// Reports: every code is acted on, under the page's lock. The done view
// comes with the first 100 % (code 108, the registry step); profile
// reports (114) may still arrive afterwards and leave the view as it is.
//
// Uninstall worker: destruction (the page's, before the skin engine is
// unloaded) waits for it, so that a profile removal still running when
// the user presses Finish completes.
//
// Threads: user-interface thread only; the worker reports from its own.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "base/win/critical_section.h"
#include "base/win/thread_checker.h"
#include "run/removal_plan.h"
#include "run/win/run_reports.h"
#include "run/win/run_session.h"
#include "run/win/run_view.h"

namespace zem::run {

enum class RemovalPhase { kConfirm = 1, kProgress = 2, kDone = 3 };

class RemovalView : public RunView {
 public:
  virtual void ShowPhase(RemovalPhase phase) = 0;
  virtual bool DeleteUserInfoTicked() = 0;
  // The running-client prompt ("Uninstall_Runing").
  virtual ClientPrompt AskToCloseClient() = 0;

 protected:
  ~RemovalView() = default;
};

class RemovalRun : public PageRun {
 public:
  RemovalRun(RunSession& session, RemovalView& view, win::CriticalSection& lock);
  // Waits for a running uninstall worker.
  ~RemovalRun();
  RemovalRun(const RemovalRun&) = delete;
  RemovalRun& operator=(const RemovalRun&) = delete;

  // The confirm view; finds the module folder and whether it is the
  // recorded install folder, makes the plan, and starts at once when the
  // plan says so.
  void Begin(RemovalRunKind kind);
  // OK, or the start by itself: the plan's steps (the running client, the
  // user's choice, the progress view and the worker's start timer).
  void OnBtnStartUninstall();
  // Starts the worker (progress view) and ends an unattended run (done
  // view).
  void OnTimer() override;
  // A WM_SETUP_MSG record (wParam as delivered).
  void OnProcessSetupMsg(WPARAM record) override;
  // Cancel on the confirm view.
  void OnCancelClicked();
  // Finish on the done view.
  void OnBtnFinish();
  // The title-bar close: true when the window may close (posts the quit);
  // refused while the progress view shows.
  bool DoCloseQuery() override;

  const RemovalPlan& plan() const { return plan_; }
  RemovalPhase phase() const { return phase_; }
  bool auto_finish() const { return auto_finish_; }
  bool delete_user_info() const { return delete_user_info_; }
  bool outside_install_folder() const { return facts_.outside_install_folder; }
  const std::wstring& module_folder() const { return facts_.folder; }
  const std::wstring& status_text() const { return status_text_; }
  // The worker found no installation in the folder and removed nothing.
  bool folder_refused() const { return worker_ && worker_->FolderRefused(); }

 private:
  void HandleSetupMsg(const SetupMsg& msg);
  // One step of the plan; false when the run goes on later (the worker's
  // timer) or has ended.
  bool Apply(const PlannedRemovalStep& step);
  void StartUninstallWorker(const PlannedRemovalStep& step);
  void GoToPhase(RemovalPhase phase);
  // 120 with the user information deleted, else 116.
  LPARAM DoneReason() const;
  void QuitAndHide(LPARAM reason);

  win::ThreadChecker ui_thread_;
  RunSession& session_;
  RemovalView& view_;
  win::CriticalSection& lock_;
  RemovalPlan plan_;
  RemovalPhase phase_ = RemovalPhase::kConfirm;
  bool auto_finish_ = false;
  bool delete_user_info_ = false;
  RemovalFacts facts_;
  // The worker's step, waiting for the start timer.
  const PlannedRemovalStep* worker_step_ = nullptr;
  std::wstring status_text_;
  std::unique_ptr<RunWorker> worker_;
};

// The folder the removal works on: |uninstall_folder| (the run context's)
// when not empty, else the folder of the running executable. Without a
// trailing backslash.
std::wstring UninstallModuleFolder(const std::wstring& uninstall_folder);

// Whether two folder paths name the same folder: compared without case and
// without trailing backslashes; an empty path matches nothing.
bool SameFolder(const std::wstring& a, const std::wstring& b);

}  // namespace zem::run
