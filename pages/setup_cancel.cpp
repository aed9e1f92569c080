/*
 * Ends the cancel prompt with 6 or 7 from the two buttons that OnAttach subscribes.
 */
#include "pages/setup_cancel.h"

#include "pages/page_support.h"

namespace zem::ui::pages {

HRESULT STDMETHODCALLTYPE CEDSetupCancel::OnEvent(int control_id, int event_code, void* param) {
  if (event_code == kSkinEventClick) {
    if (control_id == kConfirmButton) EndWith6();
    if (control_id == kDeclineButton) EndWith7();
    // Clicks on other controls are also reported as handled, but end nothing.
    return kPageHandled;
  }
  return page_base2::OnEvent(control_id, event_code, param);
}

void CEDSetupCancel::OnAttach() {
  ListenTo(kConfirmButton);
  ListenTo(kDeclineButton);
}

}  // namespace zem::ui::pages
