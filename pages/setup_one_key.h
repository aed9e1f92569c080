// CEDSetupOneKey (page 2402, layout "CEDSetupOneKey"): installs the product
// without asking anything; the view of an install run
// (run/win/install_run.h) of any kind. When decorated it begins the run,
// shows its progress (status 15009, bar 15010, percent 15011, Cancel 15012
// in the progress view 15007) and ends on a finish view (15014: Try-it-now
// 15019, start-at-boot box 15018). Unattended runs (silent, handset,
// incremental; opened hidden by the welcome page) finish and quit by
// themselves 10 ms after the finish view.
//
// The install folder: the one "/DIR=" chose, else the registered
// installation's, else the default one; a non-empty first argument of a
// named call replaces it.
//
// Named calls (before the window is created): "NOSHOW", "Incremental",
// "Installed", "UsbPhone"; they choose the kind of run.
//
// Threads: user-interface thread only; the workers report from theirs.
#pragma once

#include <string>

#include "pages/run_names.h"
#include "pages/run_page.h"
#include "run/win/run_session.h"

namespace zem::ui::pages {

class CEDSetupOneKey : public InstallRunPage {
 public:
  static constexpr int kPageId = 2402;
  static constexpr wchar_t kLayout[] = L"CEDSetupOneKey";

  // Controls.
  static constexpr int kProgressView = 15007;
  static constexpr int kStatusText = 15009;
  static constexpr int kProgressBar = 15010;
  static constexpr int kPercentText = 15011;
  static constexpr int kCancelButton = 15012;
  static constexpr int kFinishView = 15014;
  static constexpr int kStartAtBootBox = 15018;
  static constexpr int kTryNowButton = 15019;

  explicit CEDSetupOneKey(RunSession& session);

  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;
  void OnAttach() override;
  // Begins the run.
  void InitDecorate() override;

  // 1 progress view, 2 finish view.
  int step() const { return run().phase() == InstallPhase::kFinish ? 2 : 1; }
  bool silent() const { return request_.silent; }
  bool incremental() const { return request_.incremental; }
  bool installed() const { return installed_; }
  bool handset() const { return request_.handset; }
  const std::wstring& install_folder() const { return install_folder_; }

 private:
  InstallRunKind Kind() const;
  // Hands the run the plan and the folder of the named calls so far.
  void UpdateRun();
  void OnClick(int control_id) override;
  // InstallView: the views and the box of this page.
  void ShowPhase(InstallPhase phase) override;
  bool Ticked(InstallBox box) override;

  std::wstring install_folder_;
  RunRequest request_;
  bool installed_ = false;
};

}  // namespace zem::ui::pages
