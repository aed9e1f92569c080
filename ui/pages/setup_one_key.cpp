/*
 * Chooses the folder, kind and plan of a one-click installation and hands them to run(), which
 * InstallRunPage provides. The constructor and Invoke both end in UpdateRun, so the plan follows
 * the latest folder and flags. Named calls have to come before decoration, because InitDecorate
 * begins the run with the plan set last.
 */
#include "ui/pages/setup_one_key.h"

#include "system/program_files.h"
#include "system/reg_process.h"

namespace zem::ui::pages {

CEDSetupOneKey::CEDSetupOneKey(RunSession& session)
    : InstallRunPage(session, InstallControls{kStatusText, kProgressBar, kPercentText, kCancelButton}) {
  // A folder chosen with "/DIR=" first; then the registered installation's.
  install_folder_ = session.context().chosen_install_folder;
  if (install_folder_.empty()) install_folder_ = system::GetInstalledFolderFromReg();
  if (install_folder_.empty()) install_folder_ = system::DefaultInstallFolder();
  UpdateRun();
}

void CEDSetupOneKey::UpdateRun() {
  run().SetPlan(BuildInstallPlan(Kind(), session().context().install_config, InstallChoices()), install_folder_);
}

void CEDSetupOneKey::OnClick(int control_id) {
  if (control_id == kCancelButton) run().OnInstallCancel();
  if (control_id == kTryNowButton) run().OnBtnTryNow();
}

HRESULT STDMETHODCALLTYPE CEDSetupOneKey::Invoke(BSTR text) {
  zem::win::ComPtr<dyn_func> call = ParseNamedCallText(text);
  // The folder argument is read whatever the call's name is; an empty one keeps the folder already
  // chosen.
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
  // Successive calls can set several flags, so the order of these tests ranks them: "NOSHOW"
  // followed by "Incremental" gives kIncremental, although silent_ stays true.
  if (incremental_) return InstallRunKind::kIncremental;
  if (handset_) return InstallRunKind::kHandset;
  if (silent_) return InstallRunKind::kSilent;
  return InstallRunKind::kNormal;
}

void CEDSetupOneKey::OnAttach() {
  ListenTo(kCancelButton);
  ListenTo(kTryNowButton);
  InstallRunPage::OnAttach();
}

void CEDSetupOneKey::InitDecorate() { run().Begin(); }

void CEDSetupOneKey::ShowPhase(InstallPhase phase) {
  const bool finish = phase == InstallPhase::kFinish;
  SetControlHidden(window(), kProgressView, finish);
  SetControlHidden(window(), kFinishView, !finish);
}

bool CEDSetupOneKey::Ticked(InstallBox box) {
  return box == InstallBox::kStartAtBoot && IsControlTicked(window(), kStartAtBootBox);
}

}  // namespace zem::ui::pages
