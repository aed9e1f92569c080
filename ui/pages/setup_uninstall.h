// CEDSetupUninstall (page 2405, layout "CEDSetupUninstall"): removes an
// installation of the product. It asks for confirmation and whether the
// user information goes too (confirm view 5011, box 5016), closes a running
// client when the user agrees, runs the uninstall worker with progress
// (progress view 5019) and ends on a done view (5024, Finish 5027).
//
// The folder it removes ("module folder") is the run context's
// uninstall_folder: the folder the original uninst.exe was started from,
// also when the removal runs in a temporary copy of the uninstaller. Only
// when that is empty (never in the uninstaller program) it is the running
// executable's own folder.
//
// Unattended runs: with the named call "NOSHOW" (silent) or "NODeleteTemp",
// or when the module folder is not the recorded install folder, the page
// starts the removal as soon as it is decorated and quits by itself 100 ms
// after the done view. A removal outside the recorded install folder skips
// the DLL unregistration and keeps shortcuts, registry records and profile
// (and the worker empties the folder only when it holds an installation).
//
//   run                                   removeProfile  removeShortcutsAndRegistry  skipUnregistration
//   confirmed on the page                 box 5016             1                        0
//   silent/unattended, recorded folder        0                1                        0
//   unattended, another folder                0                0                        1
//
// Named calls (before the window is created): "NOSHOW", "NODeleteTemp".
//
// Quit (WM_SETUP_CMD 115 to the main dialog): 117 cancelled (Cancel,
// close at the confirm view, running client kept), 116 done, 120 done with
// the user information deleted. The title-bar close is refused while the
// progress view is shown.
//
// Setup messages: handled under the page lock; every code is acted on.
// The done view comes with the first 100 % (code 108, the registry step);
// profile reports (114) may still arrive afterwards and leave the view as
// it is. The run-wide counters (files deleted, last percent) are shared by
// every removal page of the process; ResetRunCountersForTesting sets them
// to 0.
//
// Uninstall worker: owned by the page; the page's destruction (before the
// skin engine is unloaded) waits for it, so that a profile removal still
// running when the user presses Finish completes.
//
// Threads: user-interface thread only; the worker reports from its own.
#pragma once

#include <string>

#include "workers/uninstall.h"
#include "ui/pages/page_support.h"
#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {

class CEDSetupUninstall : public page_base2, public CTimerHelper, public CMutexHelperBase {
 public:
  static constexpr int kPageId = 2405;
  static constexpr wchar_t kLayout[] = L"CEDSetupUninstall";

  // Controls.
  static constexpr int kHeaderText = 10001;
  static constexpr int kConfirmView = 5011;
  static constexpr int kDeleteUserInfoBox = 5016;
  static constexpr int kOkButton = 5017;
  static constexpr int kCancelButton = 5018;
  static constexpr int kProgressView = 5019;
  static constexpr int kCurrentItemText = 5021;
  static constexpr int kProgressBar = 5022;
  static constexpr int kPercentText = 5070;
  static constexpr int kProgressCancelButton = 5023;  // shown, never listened to
  static constexpr int kDoneView = 5024;
  static constexpr int kFinishButton = 5027;

  // Views (step).
  enum Step : int { kStepConfirm = 1, kStepProgress = 2, kStepDone = 3 };

  // Delay between the progress view and the worker's start, and between
  // the done view and the end of an unattended run.
  static constexpr UINT kWorkerStartMs = 500;
  static constexpr UINT kAutoFinishMs = 100;

  CEDSetupUninstall();
  // Waits for a running uninstall worker (see the header comment).
  ~CEDSetupUninstall() override;

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;
  void OnAttach() override;
  // Confirm view; finds the module folder and whether it is the recorded
  // install folder; starts at once in unattended runs.
  void InitDecorate() override;
  // Starts the worker (progress view) and ends an unattended run (done
  // view).
  void OnTimer() override;

  // OK, or the unattended start: the running-client question, the user's
  // choice, the progress view and the worker's start timer.
  void OnBtnStartUninstall();
  // Configures the worker for this run and starts it.
  void StartUninstallWorker();
  // A WM_SETUP_MSG record (wParam as delivered).
  void OnProcessSetupMsg(WPARAM record);
  // 1 confirm, 2 progress, 3 done; larger values do nothing.
  void GoToStep(int step);
  // Sets the bar and the percent label; nothing above 100.
  void SetProgress(int percent);
  // The title-bar close: true when the window may close (posts the quit).
  bool DoCloseQuery();
  void HidePage();

  int step() const { return step_; }
  bool auto_finish() const { return auto_finish_; }
  bool silent() const { return silent_; }
  bool unattended() const { return unattended_; }
  bool delete_user_info() const { return delete_user_info_; }
  bool outside_install_folder() const { return outside_install_folder_; }
  const std::wstring& module_folder() const { return module_folder_; }
  const std::wstring& status_text() const { return status_text_; }
  // The worker as the page configured it.
  const workers::CUninstall& uninstall_worker() const { return uninstall_; }

  // Run-wide counters.
  static int deleted_count();
  static int last_percent();
  static void ResetRunCountersForTesting();

  // The percent of the |k|-th file or folder report (113): k / 28 + 3, at
  // most 96.
  static int FileRemovedPercent(int k);

 protected:
  // What the page does to the machine, one place each.
  virtual bool ClientRunning();
  // Ends "ZEM.exe", then "ZEM-Guard.exe".
  virtual void EndClientProcesses();
  // Starts the configured worker's thread; false when it did not start.
  [[nodiscard]] virtual bool LaunchUninstallWorker();

 private:
  void HandleSetupMsg(const SetupMsg& msg);
  // The quit reason of a finished removal: 120 with the user information
  // deleted, else 116.
  LPARAM DoneReason() const;
  void QuitAndHide(LPARAM reason);

  int step_ = kStepConfirm;
  bool auto_finish_ = false;
  bool silent_ = false;
  bool unattended_ = false;
  bool delete_user_info_ = false;
  bool outside_install_folder_ = false;
  std::wstring module_folder_;
  workers::CUninstall uninstall_;
  std::wstring status_text_;
};

// The folder the removal page works on: |uninstall_folder| (the run
// context's) when not empty, else the folder of the running executable.
// Without a trailing backslash.
std::wstring UninstallModuleFolder(const std::wstring& uninstall_folder);

// Whether two folder paths name the same folder: compared without case and
// without trailing backslashes; an empty path matches nothing.
bool SameFolder(const std::wstring& a, const std::wstring& b);

}  // namespace zem::ui::pages
