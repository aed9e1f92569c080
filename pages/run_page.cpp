/*
 * Turns window events into calls on the run, and the run's view requests into changes on the page.
 * OnEvent and OnTimer reach the run through page_run(), which the derived class supplies.
 * InstallRunPage owns its InstallRun and passes itself to it as the view.
 */
#include "pages/run_page.h"

#include "pages/install_steps.h"

namespace zem::ui::pages {

HRESULT STDMETHODCALLTYPE RunPage::OnEvent(int control_id, int event_code, void* param) {
  switch (event_code) {
    case kSkinEventClick:
      OnClick(control_id);
      return kPageHandled;
    case kSkinEventDecorate:
    case kSkinEventRedecorate:
      InitDecorate();
      return kPageHandled;
    case kSkinEventWindowMessage:
      if (const SkinWindowMessage* message = SetupMessageOf(event_code, param)) {
        page_run().OnProcessSetupMsg(message->wParam);
      }
      return kPageHandled;
    // The verdict travels in |param|; the return value is the same for either answer.
    case kSkinEventCloseRequest:
      WriteCloseFlag(param, page_run().DoCloseQuery());
      return kPageNotHandled;
    default:
      return kPageNotHandled;
  }
}

void RunPage::OnTimer() {
  // Stopped before the run is called, so that a timer the run starts from its handler survives.
  KillTimer();
  page_run().OnTimer();
}

void RunPage::ShowRunProgress(int bar_id, int percent_id, int status_id, int percent,
                              const std::wstring& status) const {
  // A percent of 101 leaves bar and label as they are, but the status line is still set.
  ShowInstallProgress(*this, bar_id, percent_id, percent);
  SetControlText(status_id, status);
}

void RunPage::StartTimerOnce(unsigned ms) {
  BindTimerWindow(WindowHandle());
  SetTimer(ms);
}

// The run receives *this before the derived page is constructed, so view calls made during
// construction would not reach the derived overrides.
InstallRunPage::InstallRunPage(RunSession& session, const InstallControls& controls)
    : session_(session), controls_(controls), run_(session, *this, PageLock()) {}

void InstallRunPage::OnAttach() { animator_ = CreateProgressAnimator(); }

void InstallRunPage::ShowProgress(int percent, const std::wstring& status) {
  ShowRunProgress(controls_.bar, controls_.percent, controls_.status, percent, status);
}

CancelAnswer InstallRunPage::AskToCancel(bool in_progress, bool* prompt_open) {
  // The pages:: qualifier is needed because the member of the same name hides the free function.
  return pages::AskToCancel(session_, *this, in_progress, prompt_open, "InstallRun");
}

CopyRetryAnswer InstallRunPage::AskToRetryCopy(const std::wstring& file) {
  return pages::AskToRetryCopy(*this, file, "InstallRun");
}

void InstallRunPage::ShowFailureNotice() { pages::ShowFailureNotice(*this, "InstallRun"); }

}  // namespace zem::ui::pages
