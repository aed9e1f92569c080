/*
 * Connects the removal page to its run. Clicks go to run_, which calls back through RemovalView to
 * switch views and show progress. Invoke only sets flags, and InitDecorate reads them once to
 * choose the kind of run, so a named call has to come before decoration.
 */
#include "pages/setup_uninstall.h"

#include "pages/install_steps.h"

namespace zem::ui::pages {
namespace {

constexpr int kUiUninstalled = 673;  // "您成功卸载Nubiset,谢谢使用！"

}  // namespace

CEDSetupUninstall::CEDSetupUninstall(RunSession& session) : run_(session, *this, PageLock()) {}

void CEDSetupUninstall::OnClick(int control_id) {
  if (control_id == kOkButton) run_.OnBtnStartUninstall();
  if (control_id == kCancelButton) run_.OnCancelClicked();
  if (control_id == kFinishButton) run_.OnBtnFinish();
}

HRESULT STDMETHODCALLTYPE CEDSetupUninstall::Invoke(BSTR text) {
  zem::win::ComPtr<dyn_func> call = ParseNamedCallText(text);
  const std::wstring& name = call->name();
  if (name == L"NOSHOW") {
    silent_ = true;
  } else if (name == L"NODeleteTemp") {
    unattended_ = true;
  }
  return kPageHandled;
}

void CEDSetupUninstall::OnAttach() {
  ListenTo(kOkButton);
  ListenTo(kCancelButton);
  ListenTo(kFinishButton);
}

void CEDSetupUninstall::InitDecorate() {
  // silent_ is tested first, so "NOSHOW" wins when both calls were made.
  run_.Begin(silent_ ? RemovalRunKind::kSilent : unattended_ ? RemovalRunKind::kUnattended : RemovalRunKind::kAttended);
}

void CEDSetupUninstall::ShowPhase(RemovalPhase phase) {
  // Each call sets all three views, so the earlier one needs no separate hiding: kProgress gives
  // hidden, shown, hidden.
  SetControlHidden(window(), kConfirmView, phase != RemovalPhase::kConfirm);
  SetControlHidden(window(), kProgressView, phase != RemovalPhase::kProgress);
  SetControlHidden(window(), kDoneView, phase != RemovalPhase::kDone);
  if (phase == RemovalPhase::kDone) SetControlText(kHeaderText, UiText(kUiUninstalled));
}

void CEDSetupUninstall::ShowProgress(int percent, const std::wstring& status) {
  ShowRunProgress(kProgressBar, kPercentText, kCurrentItemText, percent, status);
}

}  // namespace zem::ui::pages
