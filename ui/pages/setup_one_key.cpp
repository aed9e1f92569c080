#include "ui/pages/setup_one_key.h"

#include "system/program_files.h"
#include "system/reg_process.h"
#include "ui/pages/install_steps.h"

namespace zem::ui::pages {

CEDSetupOneKey::CEDSetupOneKey(RunSession& session) : session_(session), run_(session, *this, PageLock()) {
  // A folder chosen with "/DIR=" first; then the registered installation's.
  install_folder_ = session.context().chosen_install_folder;
  if (install_folder_.empty()) install_folder_ = system::GetInstalledFolderFromReg();
  if (install_folder_.empty()) install_folder_ = system::DefaultInstallFolder();
  UpdateRun();
}

void CEDSetupOneKey::UpdateRun() {
  run_.SetPlan(BuildInstallPlan(Kind(), session_.context().install_config, InstallChoices()), install_folder_);
}

HRESULT STDMETHODCALLTYPE CEDSetupOneKey::OnEvent(int control_id, int event_code, void* param) {
  switch (event_code) {
    case kSkinEventClick:
      if (control_id == kCancelButton) run_.OnInstallCancel();
      if (control_id == kTryNowButton) run_.OnBtnTryNow();
      return kPageHandled;
    case kSkinEventDecorate:
    case kSkinEventRedecorate:
      InitDecorate();
      return kPageHandled;
    case kSkinEventWindowMessage:
      if (const SkinWindowMessage* message = SetupMessageOf(event_code, param)) run_.OnProcessSetupMsg(message->wParam);
      return kPageHandled;
    case kSkinEventCloseRequest:
      WriteCloseFlag(param, run_.DoCloseQuery());
      return kPageNotHandled;
    default:
      return kPageNotHandled;
  }
}

HRESULT STDMETHODCALLTYPE CEDSetupOneKey::Invoke(BSTR text) {
  zem::win::ComPtr<dyn_func> call = ParseNamedCallText(text);
  std::wstring folder = call->ArgOrEmpty(0);
  if (!folder.empty()) install_folder_ = folder;
  const std::wstring& name = call->name();
  if (name == L"NOSHOW") {
    silent_ = true;
  } else if (name == L"Incremental") {
    incremental_ = true;
  } else if (name == L"Installed") {
    installed_ = true;
  } else if (name == L"UsbPhone") {
    handset_ = true;
  }
  UpdateRun();
  return kPageHandled;
}

InstallRunKind CEDSetupOneKey::Kind() const {
  if (incremental_) return InstallRunKind::kIncremental;
  if (handset_) return InstallRunKind::kHandset;
  if (silent_) return InstallRunKind::kSilent;
  return InstallRunKind::kNormal;
}

void CEDSetupOneKey::OnAttach() {
  ListenTo(kCancelButton);
  ListenTo(kTryNowButton);
  animator_ = CreateProgressAnimator();
}

void CEDSetupOneKey::InitDecorate() { run_.Begin(); }

void CEDSetupOneKey::OnTimer() {
  KillTimer();
  run_.OnEndTimer();
}

void CEDSetupOneKey::ShowPhase(InstallPhase phase) {
  const bool finish = phase == InstallPhase::kFinish;
  SetControlHidden(window(), kProgressView, finish);
  SetControlHidden(window(), kFinishView, !finish);
}

void CEDSetupOneKey::ShowProgress(int percent, const std::wstring& status) {
  ShowInstallProgress(*this, kProgressBar, kPercentText, percent);
  SetControlText(kStatusText, status);
}

bool CEDSetupOneKey::Ticked(InstallBox box) {
  return box == InstallBox::kStartAtBoot && IsControlTicked(window(), kStartAtBootBox);
}

void CEDSetupOneKey::StartEndTimer(unsigned ms) {
  BindTimerWindow(WindowHandle());
  SetTimer(ms);
}

}  // namespace zem::ui::pages
