/*
 * Creates text objects for the skin engine and queries or changes single controls, treating a
 * missing factory, window, interface or control as an ordinary case answered with null, false or
 * no action.
 */
#include "pages/page_support.h"

#include "ui/win/skin_engine_loader.h"

namespace zem::ui::pages {
namespace {

using zem::win::ComPtr;

}  // namespace

// ---- Window objects -----------------------------------------------------------------

ComPtr<SkinTextValue> NewSkinText(const std::wstring& text) {
  ComPtr<SkinTextValue> value;
  SkinFactory* factory = CurrentSkinFactory();
  if (!factory) return value;
  ComPtr<IUnknown> object;
  if (FAILED(factory->CreateObject(kSkinObjectTextValue, object.Receive())) || !object) return value;
  object->QueryInterface(IID_SkinTextValue, reinterpret_cast<void**>(value.Receive()));
  // A failed query leaves the pointer null, which the caller sees as no text object.
  if (value) value->Set(text.c_str(), kSkinTextPlain);
  return value;
}

bool PageTakesNamedCalls(IUnknown* window) {
  if (!window) return false;
  ComPtr<ISkinViewHost> host;
  // The page is reached through the window's view host, so a window object without a host or a
  // page answers false.
  window->QueryInterface(IID_ISkinViewHost, reinterpret_cast<void**>(host.Receive()));
  if (!host) return false;
  IUnknown* page = host->GetPage();  // borrowed
  if (!page) return false;
  ComPtr<IInvoke> invoke;
  page->QueryInterface(IID_IInvoke, reinterpret_cast<void**>(invoke.Receive()));
  // Only the fact that the interface exists is reported; the reference is released on return.
  return static_cast<bool>(invoke);
}

void SetControlHidden(ISkinView* window, int control_id, bool hide) {
  if (!window) return;
  if (ISkinView* control = window->FindControl(control_id, 1)) control->SetHidden(hide ? 1 : 0);
}

bool IsControlTicked(ISkinView* window, int control_id) {
  if (!window) return false;
  ISkinView* control = window->FindControl(control_id, 1);
  // A missing control counts as not ticked.
  return control && (control->GetState() & kSkinStateTicked) != 0;
}

}  // namespace zem::ui::pages
