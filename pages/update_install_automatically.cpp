/*
 * Counts a notice down to its own end: InitDecorate shows the starting number and starts the
 * timer, each tick takes one off, and Close ends the modal prompt.
 */
#include "pages/update_install_automatically.h"

#include "pages/page_support.h"

namespace zem::ui::pages {
namespace {

constexpr int kUiClosesInSeconds = 685;  // "本窗口%d秒后自动消失"

}  // namespace

HRESULT STDMETHODCALLTYPE CEDUpdateInstallAutomatically::OnEvent(int control_id, int event_code,
                                                                  void* param) {
  if (event_code == kSkinEventClick) {
    if (control_id == kCloseButton) Close();
    return kPageHandled;
  }
  if (event_code == kSkinEventCloseRequest) {
    KillTimer();
    WriteCloseFlag(param, true);
    return kPageNotHandled;
  }
  return page_base2::OnEvent(control_id, event_code, param);
}

void CEDUpdateInstallAutomatically::OnAttach() { ListenTo(kCloseButton); }

void CEDUpdateInstallAutomatically::ShowSecondsLeft() {
  SetControlText(kCountdownText, UiTextWithNumber(kUiClosesInSeconds, seconds_left_));
}

void CEDUpdateInstallAutomatically::InitDecorate() {
  ShowSecondsLeft();
  // The timer needs its window first, so the binding comes before SetTimer.
  BindTimerWindow(WindowHandle());
  SetTimer(kTickMs);
}

void CEDUpdateInstallAutomatically::OnTimer() {
  --seconds_left_;
  // From 3 the ticks leave 2, 1 and 0, so the third one closes the notice and "0" is never
  // displayed.
  if (seconds_left_ <= 0) {
    Close();
    return;
  }
  ShowSecondsLeft();
}

void CEDUpdateInstallAutomatically::Close() {
  KillTimer();
  EndModalWith(kPromptPlainClose);
}

}  // namespace zem::ui::pages
