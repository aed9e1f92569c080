/*
 * Turns a named call into a mode, and the mode into texts. Invoke only records the mode and, for a
 * file in use, its path; InitDecorate reads both later and fills the controls, so a call that
 * comes after decoration changes nothing on screen by itself. Clicks do not depend on the mode:
 * they only choose the result the prompt ends with.
 */
#include "pages/setup_retry.h"

#include "pages/page_support.h"

namespace zem::ui::pages {
namespace {

constexpr int kUiInstalledAlready = 659;       // "检测到您目前已经安装Nubiset"
constexpr int kUiUninstallFirst = 660;         // "需要卸载之前版本，才能继续安装。是否继续？"
constexpr int kUiContinue = 646;               // "继续"
constexpr int kUiFileInUse = 661;              // "替换的目标文件%s"
constexpr int kUiFileInUseSecond = 662;        // "被占用，安装无法继续，请稍后再试"
constexpr int kUiClientRunning = 769;          // "检测到Nubiset正在运行。"
constexpr int kUiCloseAndInstall = 770;        // "是否关闭Nubiset并继续安装？"
constexpr int kUiContinueInstall = 771;        // "继续安装"
constexpr int kUiUninstallTitle = 654;         // "卸载提示"
constexpr int kUiCloseAndUninstall = 779;      // "是否关闭Nubiset并继续卸载？"
constexpr int kUiContinueUninstall = 778;      // "继续卸载"

}  // namespace

HRESULT STDMETHODCALLTYPE CEDSetupRetry::OnEvent(int control_id, int event_code, void* param) {
  if (event_code == kSkinEventClick) {
    if (control_id == kContinueButton) EndWith6();
    if (control_id == kCancelButton) EndWith7();
    // A click on any other control also counts as handled, so the base class gets only events that
    // are not clicks.
    return kPageHandled;
  }
  return page_base2::OnEvent(control_id, event_code, param);
}

HRESULT STDMETHODCALLTYPE CEDSetupRetry::Invoke(BSTR text) {
  zem::win::ComPtr<dyn_func> call = ParseNamedCallText(text);
  const std::wstring& name = call->name();
  // A name that matches none of these leaves mode_ as it was and is still reported as handled.
  // With several calls, the last one that matches decides the mode.
  if (name == L"SetInstallBeforeUninstall") {
    mode_ = kModeUninstallFirst;
  } else if (name == L"InstallFail") {
    mode_ = kModeFileInUse;
    file_path_ = call->ArgOrEmpty(0);
  } else if (name == L"Install_Runing") {
    mode_ = kModeClientRunning;
  } else if (name == L"Uninstall_Runing") {
    mode_ = kModeUninstallClientRunning;
  }
  return kPageHandled;
}

void CEDSetupRetry::OnAttach() {
  ListenTo(kContinueButton);
  ListenTo(kCancelButton);
}

void CEDSetupRetry::InitDecorate() {
  switch (mode_) {
    case kModeUninstallFirst:
      SetControlText(kFirstLine, UiText(kUiInstalledAlready));
      SetControlText(kSecondLine, UiText(kUiUninstallFirst));
      SetControlText(kContinueButton, UiText(kUiContinue));
      break;
    case kModeFileInUse:
      // Sets no caption for the continue button in this mode, so the button keeps the one from the
      // layout.
      SetControlText(kFirstLine, UiTextWithText(kUiFileInUse, file_path_));
      SetControlText(kSecondLine, UiText(kUiFileInUseSecond));
      break;
    case kModeClientRunning:
      SetControlText(kFirstLine, UiText(kUiClientRunning));
      SetControlText(kSecondLine, UiText(kUiCloseAndInstall));
      SetControlText(kContinueButton, UiText(kUiContinueInstall));
      break;
    // The one mode that replaces the title too, both the window's own and the title control's,
    // from the same string.
    case kModeUninstallClientRunning: {
      std::wstring title = UiText(kUiUninstallTitle);
      if (auto value = NewSkinText(title)) {
        if (auto window = SkinWindow()) window->SetTitle(value.Get());
      }
      SetControlText(kTitleText, title);
      SetControlText(kFirstLine, UiText(kUiClientRunning));
      SetControlText(kSecondLine, UiText(kUiCloseAndUninstall));
      SetControlText(kContinueButton, UiText(kUiContinueUninstall));
      break;
    }
    default:
      break;  // the layout's texts
  }
}

}  // namespace zem::ui::pages
