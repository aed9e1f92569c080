/*
 * Resolves UI texts, fills in their placeholders, and looks up controls and interfaces on skin
 * windows for the setup pages. Texts come from LoadUiString and pass through one substitution
 * routine, so a format never reaches a printf-style function. The window helpers query live
 * objects on each call and keep nothing between calls.
 */
#include "ui/pages/page_support.h"

#include "config/win/ui_strings.h"
#include "ui/win/skin_engine_loader.h"

namespace zem::ui::pages {
namespace {

using zem::win::ComPtr;

// Replaces every "%%" by "%" and the first |directive| ("%s", "%d") by
// |value|, in one pass.
std::wstring Substitute(const std::wstring& format, wchar_t directive, const std::wstring& value) {
  std::wstring out;
  out.reserve(format.size() + value.size());
  bool substituted = false;
  // Scans the format once and does not rescan the inserted value, so a "%s" or "%%" inside a file
  // name stays as it is. With 'd' and the value "7", "50%% of %d" becomes "50% of 7".
  for (size_t i = 0; i < format.size(); ++i) {
    wchar_t c = format[i];
    if (c == L'%' && i + 1 < format.size()) {
      wchar_t next = format[i + 1];
      if (next == L'%') {
        out += L'%';
        ++i;
        continue;
      }
      // Later directives of the same kind, other directives and a lone "%" at the end fall through
      // and are copied unchanged.
      if (next == directive && !substituted) {
        out += value;
        substituted = true;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace

std::wstring UiText(int id) { return config::LoadUiString(id); }

std::wstring SubstituteText(const std::wstring& format, const std::wstring& text) {
  return Substitute(format, L's', text);
}

std::wstring SubstituteNumber(const std::wstring& format, int number) {
  return Substitute(format, L'd', std::to_wstring(number));
}

std::wstring UiTextWithText(int id, const std::wstring& text) { return SubstituteText(UiText(id), text); }

std::wstring UiTextWithNumber(int id, int number) { return SubstituteNumber(UiText(id), number); }

// ---- Setup messages ---------------------------------------------------------------

int32_t SendSetupMsgToSelf(HWND window, int32_t code, int32_t value, const std::wstring& text) {
  return setup_msgs::SendSetupMsg(window, code, value, text);
}

// ---- Window objects -----------------------------------------------------------------

ComPtr<SkinTextValue> NewSkinText(const std::wstring& text) {
  ComPtr<SkinTextValue> value;
  SkinFactory* factory = CurrentSkinFactory();
  if (!factory) return value;
  ComPtr<IUnknown> object;
  // A failed creation returns the still empty pointer, so callers must test the result.
  if (FAILED(factory->CreateObject(kSkinObjectTextValue, object.Receive())) || !object) return value;
  object->QueryInterface(IID_SkinTextValue, reinterpret_cast<void**>(value.Receive()));
  if (value) value->Set(text.c_str(), kSkinTextPlain);
  return value;
}

bool PageTakesNamedCalls(IUnknown* window) {
  if (!window) return false;
  ComPtr<ISkinViewHost> host;
  window->QueryInterface(IID_ISkinViewHost, reinterpret_cast<void**>(host.Receive()));
  if (!host) return false;
  IUnknown* page = host->GetPage();  // borrowed
  if (!page) return false;
  ComPtr<IInvoke> invoke;
  page->QueryInterface(IID_IInvoke, reinterpret_cast<void**>(invoke.Receive()));
  return static_cast<bool>(invoke);
}

void SetControlHidden(ISkinView* window, int control_id, bool hide) {
  if (!window) return;
  // A control id that the window does not have is passed over silently.
  if (ISkinView* control = window->FindControl(control_id, 1)) control->SetHidden(hide ? 1 : 0);
}

bool IsControlTicked(ISkinView* window, int control_id) {
  if (!window) return false;
  ISkinView* control = window->FindControl(control_id, 1);
  return control && (control->GetState() & kSkinStateTicked) != 0;
}

}  // namespace zem::ui::pages
