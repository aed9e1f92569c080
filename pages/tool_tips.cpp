/*
 * Shows a balloon for the length of one named call. Invoke reads the anchor and the key target,
 * sets the texts, lets PlaceAndShow size and show the window, and then stays in RunLoop. The close
 * button, the timer and a key press all ask for the close through CloseViaSysCommand; the destroy
 * event sets closing_, which ends the loop. The list of anchors and the flag shared by the hook
 * and the loop are thread-local, so the opener, the anchor and the balloon must be on one thread.
 */
#include "pages/tool_tips.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "base/win/com_ptr.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "ui/win/skin_engine_loader.h"

namespace zem::ui::pages {
namespace {

using zem::win::ComPtr;
using zem::win::Trace;

constexpr wchar_t kTemplateName[] = L"tooltip";
constexpr int kImageMode = 1;
constexpr int kShowNow = 1;

// Anchors alive on this thread.
thread_local std::vector<const BalloonAnchor*> t_anchors;

// Set only while a balloon's loop waits in GetMessage: the balloon's hook
// then takes the next key press before any other hook of the thread.
thread_local bool t_balloon_waits_for_message = false;

LRESULT CALLBACK BalloonKeyHook(int code, WPARAM wparam, LPARAM lparam) {
  // PM_REMOVE leaves out mere peeks at the queue. The flag is false while RunLoop dispatches, so a
  // message loop started by some handler keeps its normal key handling.
  if (code == HC_ACTION && wparam == PM_REMOVE && t_balloon_waits_for_message) {
    const MSG* msg = reinterpret_cast<const MSG*>(lparam);
    // Not handed down the chain: the engine's keyboard handling (Enter on
    // a focused button, Tab) must not act on or swallow the key that
    // closes the balloon.
    if (msg->message == WM_KEYDOWN) return 0;
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

bool ParseDecimal(const std::wstring& text, unsigned long long* value) {
  // Twenty digits is the length of the largest 64-bit value, 18446744073709551615. The digit check
  // also refuses the signs and leading spaces that wcstoull would accept. On failure *value keeps
  // its old content.
  if (text.empty() || text.size() > 20) return false;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
  }
  *value = std::wcstoull(text.c_str(), nullptr, 10);
  return true;
}

SIZE MeasureControl(ISkinView* control, int wrap_width) {
  SIZE extent = {0, 0};
  if (control) control->Measure(wrap_width, &extent);
  return extent;
}

}  // namespace

// ---- BalloonAnchor -----------------------------------------------------------------

BalloonAnchor::BalloonAnchor(int32_t x_value, int32_t y_value) : x(x_value), y(y_value) { t_anchors.push_back(this); }

// An entry left behind would point at a dead record, and ReadBalloonAnchor would read through it
// when asked for that address.
BalloonAnchor::~BalloonAnchor() { t_anchors.erase(std::remove(t_anchors.begin(), t_anchors.end(), this), t_anchors.end()); }

std::wstring BalloonAnchor::AddressText() const {
  return std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
}

bool ReadBalloonAnchor(uintptr_t address, POINT* point) {
  for (const BalloonAnchor* anchor : t_anchors) {
    if (reinterpret_cast<uintptr_t>(anchor) != address) continue;
    point->x = anchor->x;
    point->y = anchor->y;
    return true;
  }
  return false;
}

// ---- CEDToolTips ---------------------------------------------------------------------

CEDToolTips::~CEDToolTips() { KillTimer(); }

HRESULT STDMETHODCALLTYPE CEDToolTips::OnEvent(int control_id, int event_code, void*) {
  if (event_code == kSkinEventClick) {
    if (control_id == kCloseButton) CloseViaSysCommand();
    return kPageHandled;
  }
  // Marks the end for RunLoop, which tests closing_ before it waits for another message.
  if (event_code == kSkinEventDestroy) closing_ = true;
  return E_INVALIDARG;
}

void CEDToolTips::OnAttach() {
  ListenTo(kAccentLine);
  ListenTo(kTitleText);
  ListenTo(kMessageText);
  ListenTo(kCloseButton);
}

HRESULT STDMETHODCALLTYPE CEDToolTips::Invoke(BSTR text) {
  ComPtr<dyn_func> call = ParseNamedCallText(text);
  POINT point = {0, 0};
  unsigned long long value = 0;
  // A failed parse skips the lookup, and a failed lookup leaves point untouched, so both cases go
  // on with 0, 0.
  if (!ParseDecimal(call->ArgOrEmpty(3), &value) || !ReadBalloonAnchor(static_cast<uintptr_t>(value), &point)) {
    Trace(__func__, L"no point record at " + call->ArgOrEmpty(3));
  }
  x_ = point.x;
  y_ = point.y;
  HWND key_target = nullptr;
  if (ParseDecimal(call->ArgOrEmpty(4), &value)) {
    key_target = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    if (!::IsWindow(key_target)) key_target = nullptr;
  }
  SetControlText(kTitleText, call->ArgOrEmpty(0));
  SetControlText(kMessageText, call->ArgOrEmpty(1));

  HWND own = WindowHandle();
  if (!own) return kPageHandled;  // nothing to show, nothing closes it
  // Reset for each call: a destroy event from an earlier balloon would otherwise end the new loop
  // at once.
  closing_ = false;
  PlaceAndShow();
  BindTimerWindow(own);
  SetTimer(kLifetimeMs);
  RunLoop(key_target);
  // A key, the close button or WM_QUIT can end the loop before the 2000 ms are over, with the
  // timer still running.
  KillTimer();
  return kPageHandled;
}

void CEDToolTips::PlaceAndShow() {
  ISkinView* title = window()->FindControl(kTitleText, 1);
  ISkinView* message = window()->FindControl(kMessageText, 1);
  RECT message_rect = {0, 0, 0, 0};
  RECT title_rect = {0, 0, 0, 0};
  if (message) message->GetRect(&message_rect);
  if (title) title->GetRect(&title_rect);
  // The message is measured against the width its control has now. For the title only the measured
  // width is used; its height comes from the control's rectangle.
  SIZE message_extent = MeasureControl(message, message_rect.right - message_rect.left);
  SIZE title_extent = MeasureControl(title, 0);
  BalloonTextExtents texts;
  texts.message_width = message_extent.cx;
  texts.message_height = message_extent.cy;
  texts.title_width = title_extent.cx;
  texts.title_height = title_rect.bottom - title_rect.top;
  placement_ = PlaceBalloon(x_, y_, texts, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));

  // Cleared first and set only after the window is shown, so each early return below leaves it
  // false.
  templated_ = false;
  SkinResource* resource = CurrentSkinResource();
  SkinFactory* factory = CurrentSkinFactory();
  int template_id = 0;
  ComPtr<IUnknown> look;
  if (!resource || !factory || !resource->FindTemplate(kTemplateName, &template_id) ||
      !factory->CreateFromTemplate(template_id, 0, look.Receive()) || !look) {
    Trace(__func__, L"no tooltip template");
    return;
  }
  ComPtr<ISkinImage> image;
  look->QueryInterface(IID_ISkinImage, reinterpret_cast<void**>(image.Receive()));
  if (!image) {
    Trace(__func__, L"the tooltip template has no image");
    return;
  }
  image->SetImage(reinterpret_cast<const wchar_t*>(BalloonCornerImage(placement_.corner)), kImageMode);
  ComPtr<ISkinWindow> own = SkinWindow();
  if (!own) return;
  own->SetTemplate(look.Get());
  const BalloonBox& box = placement_.box;
  own->Move(box.left, box.top, box.width(), box.height(), 0);
  own->Show(kShowNow, SW_SHOW);
  templated_ = true;
}

void CEDToolTips::RunLoop(HWND key_target) {
  // Windows calls the newest hook of a chain first, so installing it here puts it ahead of the
  // keyboard hooks the thread already has. The thread id limits it to this thread.
  zem::win::ScopedHook hook(::SetWindowsHookExW(WH_GETMESSAGE, BalloonKeyHook, nullptr, ::GetCurrentThreadId()));
  while (!closing_) {
    MSG msg;
    t_balloon_waits_for_message = true;
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    t_balloon_waits_for_message = false;
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the loops around this one
      break;
    }
    if (got < 0) break;
    if (msg.message == WM_KEYDOWN) {
      CloseViaSysCommand();
      // Posted, not dispatched here: the break ends this loop, so the key waits in the queue until
      // a later loop fetches it, outside this hook's reach.
      if (key_target) ::PostMessageW(key_target, WM_KEYDOWN, msg.wParam, msg.lParam);
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void CEDToolTips::OnTimer() {
  // Window timers repeat until killed, so without this another tick could ask for the close again.
  KillTimer();
  CloseViaSysCommand();
}

}  // namespace zem::ui::pages
