/*
 * Builds test pages by looking a page ID up in a table of mixin flags and creating the class that
 * carries those mixins. CreatePage finds the row, NewStandInPage turns its flags into an object,
 * and Invoke later overwrites that object's record of the last named call.
 */
#include "tests/win/ui/stand_in_pages.h"

namespace zem::ui {

HRESULT STDMETHODCALLTYPE StandInPage::Invoke(BSTR text) {
  if (!named_calls_) return kPageNotHandled;
  zem::win::ComPtr<dyn_func> call = ParseNamedCallText(text);
  ++named_call_count_;
  last_call_name_ = call->name();
  last_call_args_ = call->args();
  return kPageHandled;
}

// The lock comes only on top of the timer: with mutex_helper set but timer_helper clear, the
// result is a plain StandInPage.
page_base2* NewStandInPage(int page_id, bool timer_helper, bool mutex_helper, bool named_calls) {
  if (timer_helper && mutex_helper) return new StandInTimerMutexPage(page_id, named_calls);
  if (timer_helper) return new StandInTimerPage(page_id, named_calls);
  return new StandInPage(page_id, named_calls);
}

page_base2* StandInPageSource::CreatePage(int page_id) {
  // The shapes of the page classes: a timer, a lock, named calls.
  struct Shape {
    int page_id;
    bool timer, mutex, calls;
  };
  static constexpr Shape kShapes[] = {
      {kPageSetupIndex, true, false, true},         {kPageSetupOneKey, true, true, true},
      {kPageSetupGuide, true, true, true},          {kPageUpdateInstallAuto, true, false, false},
      {kPageSetupUninstall, true, true, true},      {kPageSetupRetry, true, false, true},
      {kPageSetupCancel, false, false, false},      {kPageSetupFailure, false, false, false},
      {kPageToolTips, true, false, true},           {kPageSetupProtocol, false, false, false},
  };
  for (const Shape& shape : kShapes) {
    if (shape.page_id == page_id) return NewStandInPage(page_id, shape.timer, shape.mutex, shape.calls);
  }
  // An ID without a row gets no page.
  return nullptr;
}

}  // namespace zem::ui
