#include "ui/win/stand_in_pages.h"

namespace zem::ui {

HRESULT STDMETHODCALLTYPE StandInPage::Invoke(BSTR text) {
  if (!named_calls_) return kPageNotHandled;
  zem::win::ComPtr<dyn_func> call = ParseNamedCallText(text);
  ++named_call_count_;
  last_call_name_ = call->name();
  last_call_args_ = call->args();
  return kPageHandled;
}

page_base2* NewStandInPage(int page_id, bool timer_helper, bool mutex_helper, bool named_calls) {
  if (timer_helper && mutex_helper) return new StandInTimerMutexPage(page_id, named_calls);
  if (timer_helper) return new StandInTimerPage(page_id, named_calls);
  return new StandInPage(page_id, named_calls);
}

}  // namespace zem::ui
