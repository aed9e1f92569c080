// CEDSetupUninstall (page 2405, layout "CEDSetupUninstall"): removes an
// installation of the product; the view of a removal run
// (run/win/removal_run.h). It asks for confirmation and whether the user
// information goes too (confirm view 5011, box 5016), closes a running
// client when the user agrees, shows the worker's progress (progress view
// 5019) and ends on a done view (5024, Finish 5027).
//
// Unattended runs: with the named call "NOSHOW" (silent) or "NODeleteTemp",
// or when the folder is not the recorded install folder (the run says
// which folder goes, and with what), the removal starts as soon as the
// page is decorated and quits by itself 100 ms after the done view.
//
// Named calls (before the window is created): "NOSHOW", "NODeleteTemp".
//
// Quit (WM_SETUP_CMD 115 to the main dialog): 117 cancelled (Cancel,
// close at the confirm view, running client kept), 116 done, 120 done with
// the user information deleted. The title-bar close is refused while the
// progress view is shown.
//
// Threads: user-interface thread only; the worker reports from its own.
#pragma once

#include <string>

#include "pages/install_steps.h"
#include "pages/page_support.h"
#include "pages/run_names.h"
#include "pages/run_page.h"
#include "run/win/removal_run.h"
#include "run/win/run_session.h"

namespace zem::ui::pages {

class CEDSetupUninstall : public RunPage, private RemovalView {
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

  explicit CEDSetupUninstall(RunSession& session);

  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;
  void OnAttach() override;
  // Begins the run.
  void InitDecorate() override;

  const RemovalRun& run() const { return run_; }
  RemovalRun& run() { return run_; }
  // 1 confirm, 2 progress, 3 done.
  int step() const { return static_cast<int>(run_.phase()); }
  bool silent() const { return silent_; }
  bool unattended() const { return unattended_; }

 private:
  PageRun& page_run() override { return run_; }
  void OnClick(int control_id) override;
  // RemovalView.
  HWND ReportWindow() override { return WindowHandle(); }
  void ShowPhase(RemovalPhase phase) override;
  void ShowProgress(int percent, const std::wstring& status) override;
  bool DeleteUserInfoTicked() override { return IsControlTicked(window(), kDeleteUserInfoBox); }
  void StartTimer(unsigned ms) override { StartTimerOnce(ms); }
  void Hide() override { HidePageWindow(*this); }
  ClientPrompt AskToCloseClient() override { return pages::AskToCloseClient(*this, L"Uninstall_Runing", "RemovalRun"); }

  bool silent_ = false;
  bool unattended_ = false;
  RemovalRun run_;
};

}  // namespace zem::ui::pages
