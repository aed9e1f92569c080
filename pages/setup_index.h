// CEDSetupIndex (page 2401, layout "CEDSetupIndex"): the welcome page,
// opened in every run. When decorated it closes a running client (asking
// first in a normal run), looks for an earlier installation and removes it
// through that installation's own uninst.exe, then either waits for the
// user's choice (one-click 5007, wizard 5008; both enabled only while the
// agreement box 5010 is ticked) or goes on to the one-click page by itself
// (silent, handset, incremental and overwrite runs).
//
// Named calls (before the window is created): "NOSHOW" silent run,
// "Incremental" incremental update, "UsbPhone" (folder) handset run. A run
// is "silent" below when the silent or the handset flag is set.
//
// The run: the page detects the facts of this computer (install_detect.h),
// builds the run's plan (run/install_plan.h), writes it to the log whole,
// and applies its steps before the install page, one after the other: the
// running client, the earlier installation's removal prompt, the product
// check and the removal itself. The pages after it plan with the same
// facts (the session keeps them).
//
// The earlier uninstaller runs elevated only from a folder no ordinary user
// can change (inside Program Files, or secured by the installer); from any
// other folder the installer's own uninstall worker removes the earlier
// installation instead (RunMachine::StartEarlierRemoval), and the waits
// below find nothing to wait for.
//
// Waiting for the earlier uninstaller: it is started in a job object of its
// own, so the wait covers exactly the processes this run started: the
// uninstaller and the working copy it starts, never another program that
// bears one of their names. A normal run blocks until they have ended
// (while still answering messages other threads send to this thread's
// windows); a silent run polls the job on a timer and then goes on. Both
// wait at most the run's limit: an uninstaller still running then ends the
// run with 1603 (quit reason 0), since installing over a removal in
// progress would leave a broken installation. An uninstaller that cannot be
// started is not waited for.
//
// Threads: user-interface thread only.
#pragma once

#include <string>

#include "pages/run_names.h"
#include "run/install_plan.h"
#include "run/win/run_session.h"
#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {

class CEDSetupIndex : public page_base2, public CTimerHelper {
 public:
  static constexpr int kPageId = 2401;
  static constexpr wchar_t kLayout[] = L"CEDSetupIndex";

  // Controls.
  static constexpr int kOneKeyButton = 5007;
  static constexpr int kGuideButton = 5008;
  static constexpr int kAgreementBox = 5010;
  static constexpr int kAgreementLink = 5011;
  static constexpr int kCloseButton = 5056;

  explicit CEDSetupIndex(RunSession& session) : session_(session) {}

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;
  void OnAttach() override;
  // Detects, plans and applies the steps before the install page.
  void InitDecorate() override;
  // The detect step: the session's install facts for this run.
  void Detect();
  // The silent run's wait for the earlier uninstaller.
  void OnTimer() override;

  // Enables both install buttons when the agreement box is ticked, else
  // disables them.
  void UpdateInstallButtons();
  void OnBtnOneKey();
  void OnBtnGuide();
  // Closes this page and ends the run as failed (1603): the next page could
  // not be opened.
  void EndRunWithoutPage();
  void ShowAgreement();
  void OnInstallCancel();

  InstallRunKind kind() const { return DecideInstallRunKind(request_); }
  bool silent() const { return request_.silent; }
  bool incremental() const { return request_.incremental; }
  bool handset() const { return request_.handset; }
  bool found() const { return session_.install_facts().earlier_found(); }
  const std::wstring& uninstaller_path() const { return session_.install_facts().earlier_uninstaller; }
  const std::wstring& handset_folder() const { return handset_folder_; }
  const InstallPlan& plan() const { return plan_; }

 private:
  // What a step did: the next one may follow, it goes on from a timer, or
  // the run has ended here.
  enum class StepEnd { kNext, kLater, kRunEnded };

  // The plan's steps before the install page from |first| on, then what
  // comes next.
  void RunStepsFrom(size_t first);
  StepEnd Apply(const PlannedStep& step);
  StepEnd RemoveEarlier(const PlannedStep& step);
  // After the steps: the install page by itself, or the user's choice.
  void GoOn();
  // Ends the run with quit reason |reason|.
  StepEnd EndRun(LPARAM reason);

  RunSession& session_;
  RunRequest request_;
  std::wstring handset_folder_;
  InstallPlan plan_;
  // The removal step waited for from the timer, and when it began.
  size_t waiting_step_ = 0;
  ULONGLONG removal_started_ms_ = 0;
};

// |path| with every occurrence of "\uninst.exe" removed.
std::wstring WithoutUninstallerName(std::wstring path);

}  // namespace zem::ui::pages
