// The pages that show a run: the one-click and wizard pages show an
// install run (run/win/install_run.h), the removal page a removal run
// (run/win/removal_run.h). RunPage answers the events they all answer
// alike; InstallRunPage is what the two install pages share as the view of
// their run.
//
// Threads: user-interface thread only.
#pragma once

#include <string>

#include "base/win/com_ptr.h"
#include "pages/install_steps.h"
#include "pages/run_names.h"
#include "run/win/install_run.h"
#include "run/win/run_session.h"
#include "run/win/run_view.h"
#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {

class RunPage : public page_base2, public CTimerHelper, public CMutexHelperBase {
 public:
  // A click goes to OnClick, the decoration (17, 18) to InitDecorate, a
  // setup message and the title-bar close to the run.
  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  // Once: the run's.
  void OnTimer() override;

 protected:
  RunPage() = default;
  virtual PageRun& page_run() = 0;
  virtual void OnClick(int control_id) = 0;
  // The bar |bar_id| and the label |percent_id| at |percent| (nothing
  // above 100), and the line |status_id|.
  void ShowRunProgress(int bar_id, int percent_id, int status_id, int percent, const std::wstring& status) const;
  // Runs the page's timer once, |ms| from now.
  void StartTimerOnce(unsigned ms);
};

// The controls of an install page's progress view.
struct InstallControls {
  int status;
  int bar;
  int percent;
  int cancel;
};

class InstallRunPage : public RunPage, protected InstallView {
 public:
  const InstallRun& run() const { return run_; }
  InstallRun& run() { return run_; }

 protected:
  InstallRunPage(RunSession& session, const InstallControls& controls);
  // The progress view's animation.
  void OnAttach() override;
  RunSession& session() const { return session_; }

  // InstallView, the parts both pages show alike.
  HWND ReportWindow() override { return WindowHandle(); }
  void ShowProgress(int percent, const std::wstring& status) override;
  void DisableCancel() override { EnableControl(controls_.cancel, false); }
  void StartTimer(unsigned ms) override { StartTimerOnce(ms); }
  void Hide() override { HidePageWindow(*this); }
  CancelAnswer AskToCancel(bool in_progress, bool* prompt_open) override;
  CopyRetryAnswer AskToRetryCopy(const std::wstring& file) override;
  void ShowFailureNotice() override;

 private:
  PageRun& page_run() override { return run_; }

  RunSession& session_;
  InstallControls controls_;
  zem::win::ComPtr<IUnknown> animator_;
  InstallRun run_;
};

}  // namespace zem::ui::pages
