// CEDSetupRetry (page 2406, layout "CEDSetupRetry"): the running-client,
// earlier-installation and file-in-use prompt. The opener sends one named
// call that picks the mode, then shows it modally; it ends with 6 on
// continue (5013) and 7 on cancel (5014).
//
//   named call                   mode  sent by
//   "SetInstallBeforeUninstall"   1    welcome page, earlier installation found
//   "InstallFail" (file path)     2    wizard and one-click pages
//   "Install_Runing"              3    welcome and wizard pages, client running
//   "Uninstall_Runing"            4    removal page
// Mode 0 (no call) keeps the layout's texts.
//
// Threads: user-interface thread only.
#pragma once

#include <string>

#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {

class CEDSetupRetry : public page_base2, public CTimerHelper {
 public:
  static constexpr int kPageId = 2406;
  static constexpr wchar_t kLayout[] = L"CEDSetupRetry";

  // Controls.
  static constexpr int kTitleText = 5002;
  static constexpr int kFirstLine = 5007;
  static constexpr int kSecondLine = 5009;
  static constexpr int kContinueButton = 5013;
  static constexpr int kCancelButton = 5014;

  enum Mode : int { kModeLayout = 0, kModeUninstallFirst = 1, kModeFileInUse = 2, kModeClientRunning = 3,
                    kModeUninstallClientRunning = 4 };

  CEDSetupRetry() = default;

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;
  void OnAttach() override;
  // Sets the texts of the mode.
  void InitDecorate() override;
  // The prompt runs no timer of its own.
  void OnTimer() override {}

  int mode() const { return mode_; }
  const std::wstring& file_path() const { return file_path_; }

 private:
  int mode_ = kModeLayout;
  std::wstring file_path_;
};

}  // namespace zem::ui::pages
