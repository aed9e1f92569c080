#include "ui/pages/page_support.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "ui/win/skin_engine_loader.h"

namespace zem::ui::pages {
namespace {

using zem::win::ComPtr;

// Records this thread is sending to itself right now (nested sends stack up).
thread_local std::vector<const SetupMsg*> t_own_sends;

bool IsOwnSend(const SetupMsg* msg) {
  return std::find(t_own_sends.begin(), t_own_sends.end(), msg) != t_own_sends.end();
}

// Replaces every "%%" by "%" and the first |directive| ("%s", "%d") by
// |value|, in one pass.
std::wstring Substitute(const std::wstring& format, wchar_t directive, const std::wstring& value) {
  std::wstring out;
  out.reserve(format.size() + value.size());
  bool substituted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    wchar_t c = format[i];
    if (c == L'%' && i + 1 < format.size()) {
      wchar_t next = format[i + 1];
      if (next == L'%') {
        out += L'%';
        ++i;
        continue;
      }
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

std::wstring UiText(int id) { return std::wstring(LoadUiString(id)); }

std::wstring SubstituteText(const std::wstring& format, const std::wstring& text) {
  return Substitute(format, L's', text);
}

std::wstring SubstituteNumber(const std::wstring& format, int number) {
  return Substitute(format, L'd', std::to_wstring(number));
}

std::wstring UiTextWithText(int id, const std::wstring& text) { return SubstituteText(UiText(id), text); }

std::wstring UiTextWithNumber(int id, int number) { return SubstituteNumber(UiText(id), number); }

// ---- IncomingSetupMsg -------------------------------------------------------------

IncomingSetupMsg::IncomingSetupMsg(WPARAM wparam) : msg_(reinterpret_cast<SetupMsg*>(wparam)) {
  if (msg_) posted_ = !IsOwnSend(msg_) && setup_msgs::IsPostedCode(msg_->code);
}

IncomingSetupMsg::~IncomingSetupMsg() { Free(); }

IncomingSetupMsg::IncomingSetupMsg(IncomingSetupMsg&& other) noexcept
    : msg_(std::exchange(other.msg_, nullptr)), posted_(other.posted_) {}

IncomingSetupMsg& IncomingSetupMsg::operator=(IncomingSetupMsg&& other) noexcept {
  if (this != &other) {
    Free();
    msg_ = std::exchange(other.msg_, nullptr);
    posted_ = other.posted_;
  }
  return *this;
}

void IncomingSetupMsg::Free() {
  if (msg_ && posted_) setup_msgs::FreeSetupMsg(msg_);
  msg_ = nullptr;
}

int32_t SendSetupMsgToSelf(HWND window, int32_t code, int32_t value, const std::wstring& text) {
  if (!window || !::IsWindow(window)) return 0;
  std::unique_ptr<SetupMsg> msg(new (std::nothrow) SetupMsg());
  if (!msg) return 0;
  msg->text = text;
  msg->code = code;
  msg->value = value;
  msg->handled = 0;
  t_own_sends.push_back(msg.get());
  ::SendMessageW(window, setup_msgs::WM_SETUP_MSG, reinterpret_cast<WPARAM>(msg.get()), 0);
  t_own_sends.pop_back();
  return msg->handled;
}

// ---- Window objects -----------------------------------------------------------------

ComPtr<SkinTextValue> NewSkinText(const std::wstring& text) {
  ComPtr<SkinTextValue> value;
  SkinFactory* factory = CurrentSkinFactory();
  if (!factory) return value;
  ComPtr<IUnknown> object;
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
  if (ISkinView* control = window->FindControl(control_id, 1)) control->SetHidden(hide ? 1 : 0);
}

bool IsControlTicked(ISkinView* window, int control_id) {
  if (!window) return false;
  ISkinView* control = window->FindControl(control_id, 1);
  return control && (control->GetState() & kSkinStateTicked) != 0;
}

}  // namespace zem::ui::pages
