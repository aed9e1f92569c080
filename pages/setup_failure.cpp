/*
 * Ends the failure notice on a click of its button, then posts the quit command to the main
 * dialog.
 */
#include "pages/setup_failure.h"

#include "pages/page_support.h"

namespace zem::ui::pages {

HRESULT STDMETHODCALLTYPE CEDSetupFailure::OnEvent(int control_id, int event_code, void* param) {
  if (event_code == kSkinEventClick) {
    if (control_id == kOkButton) OnBtnOK();
    // A click on another control is handled too, without effect.
    return kPageHandled;
  }
  return page_base2::OnEvent(control_id, event_code, param);
}

void CEDSetupFailure::OnAttach() { ListenTo(kOkButton); }

void CEDSetupFailure::OnBtnOK() {
  EndModalWith(kPromptPlainClose);
  session_.PostToMainDialog(setup_msgs::kCmdQuit, setup_msgs::kQuitPlainClose);
}

}  // namespace zem::ui::pages
