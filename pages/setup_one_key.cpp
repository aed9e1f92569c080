/*
 * Feeds one install run and shows its phases. The constructor gives the run a first plan, each
 * named call changes the request or the folder and plans again, and InitDecorate begins the run
 * with the latest plan, so calls have to come before decoration. The run then comes back through
 * ShowPhase and Ticked.
 */
#include "pages/setup_one_key.h"


namespace zem::ui::pages {

CEDSetupOneKey::CEDSetupOneKey(RunSession& session)
    : InstallRunPage(session, InstallControls{kStatusText, kProgressBar, kPercentText, kCancelButton}) {
  // The one-click folder; the welcome page's call names it again for the
  // kind of run it starts (a handset's folder).
  install_folder_ = OneClickInstallFolder(InstallRunKind::kNormal, session.install_facts(), std::wstring());
  UpdateRun();
}

// Rebuilds the whole plan from request_ and install_folder_, so it has to follow every change to
// either.
void CEDSetupOneKey::UpdateRun() {
  InstallChoices choices;
  choices.folder = install_folder_;
  choices.limits = session().context().limits;
  run().SetPlan(BuildInstallPlan(Kind(), session().context().install_config, session().install_facts(), choices));
}

void CEDSetupOneKey::OnClick(int control_id) {
  if (control_id == kCancelButton) run().OnInstallCancel();
  if (control_id == kTryNowButton) run().OnBtnTryNow();
}

HRESULT STDMETHODCALLTYPE CEDSetupOneKey::Invoke(BSTR text) {
  zem::win::ComPtr<dyn_func> call = ParseNamedCallText(text);
  std::wstring folder = call->ArgOrEmpty(0);
  if (!folder.empty()) install_folder_ = folder;
  const std::wstring& name = call->name();
  if (name == L"NOSHOW") {
    request_.silent = true;
    request_.plug_in = session().context().plug_in;
  } else if (name == L"Incremental") {
    request_.incremental = true;
  } else if (name == L"Installed") {
    // Does not touch request_, so Kind() stays the same; only the folder can change the plan here.
    installed_ = true;
  } else if (name == L"UsbPhone") {
    request_.handset = true;
  }
  UpdateRun();
  return kPageHandled;
}

InstallRunKind CEDSetupOneKey::Kind() const { return DecideInstallRunKind(request_); }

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

// This page has a box for kStartAtBoot only; any other box counts as not ticked.
bool CEDSetupOneKey::Ticked(InstallBox box) {
  return box == InstallBox::kStartAtBoot && IsControlTicked(window(), kStartAtBootBox);
}

}  // namespace zem::ui::pages
