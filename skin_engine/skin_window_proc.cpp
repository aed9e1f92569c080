/*
 * Gives a view tree its native window and turns Windows messages into painting, layout, focus
 * moves and events for the views' listeners. Create makes the window and then installs WndProc,
 * which finds the object through a window property and hands the message to HandleMessage. Clicks
 * in child controls go through OnCommand, and a close request goes from RequestClose to CloseNow,
 * which ends the modal loop or destroys the window. Destruction finishes in OnDestroyed, which
 * clears hwnd_; since listeners can cause that in the middle of a call, several paths test hwnd_
 * again after dispatching.
 */
#include "skin_engine/skin_window_internal.h"

#include "skin_engine/skin_accessible.h"

#include <commctrl.h>
#include <richedit.h>

#include <vector>

namespace zem::skin {
namespace {

constexpr wchar_t kWindowClass[] = L"ZemSkinWindow";
constexpr wchar_t kWindowProp[] = L"ZemSkinWindowObject";

bool RegisterWindowClass() {
  static bool registered = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_DROPSHADOW;
    // Messages sent while CreateWindowExW is still running get default handling, because the
    // object is not yet attached to the window. Create replaces the procedure for each window once
    // the property is set.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = ModuleInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

void UnregisterWindowClass() { ::UnregisterClassW(kWindowClass, ModuleInstance()); }

// Returns null for a window without the property, which includes one that OnDestroyed has already
// detached. The pointer comes without a reference, so a caller that runs listeners must take its
// own, as WndProc does.
WindowObject* WindowObject::FromHwnd(HWND hwnd) {
  if (!hwnd) return nullptr;
  return static_cast<WindowObject*>(::GetPropW(hwnd, kWindowProp));
}

// Succeeds at once when the window already exists. A style of 0 means the layout's style, and the
// last two parameters are ignored because the position is computed from the work area. The result
// is also false when a decorate listener destroyed the window before this returned.
bool WindowObject::Create(DWORD ex_style, DWORD style, int, int) {
  if (hwnd_) return true;
  if (!RegisterWindowClass()) return false;
  Theme& theme = Engine::Get().theme();
  if (style == 0) style = layout_style_;
  if (ex_style == 0) ex_style = layout_ex_style_;
  // The window stays hidden until Show, whatever the layout asks for. Clipping the children keeps
  // the skin's painting from drawing over the native controls.
  style = (style & ~WS_VISIBLE) | WS_CLIPCHILDREN;
  int w = theme.Scale(width_), h = theme.Scale(height_);
  RECT work = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const Point corner = CenterIn(ToRect(work), w, h);
  const int x = corner.x, y = corner.y;
  // Held for the length of this call, because a listener of the decorate event may destroy the
  // window and with it the native window's reference.
  AddRef();
  if (!com_) com_ = std::make_unique<zem::win::ScopedComInit>();
  HWND hwnd = ::CreateWindowExW(ex_style, kWindowClass, title_.c_str(), style, x, y, w, h, nullptr, nullptr,
                                ModuleInstance(), nullptr);
  if (!hwnd) {
    com_.reset();
    Release();
    return false;
  }
  hwnd_ = hwnd;
  AddRef();  // held by the native window until WM_NCDESTROY
  ::SetPropW(hwnd, kWindowProp, this);
  ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowObject::WndProc));
  // Recompute the frame now that our procedure answers WM_NCCALCSIZE.
  ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  AddHookUser();
  // Remembered so that OnDestroyed gives the hook use back exactly once.
  in_hook_user_ = true;
  CreateControls(&root_);
  Layout();
  created_once_ = true;
  Dispatch(&root_, kSkinEventDecorate, nullptr);
  Release();
  return hwnd_ != nullptr;
}

// The extra reference keeps the object alive until HandleMessage has returned, even when the
// message is WM_NCDESTROY or a listener lets go of the window.
LRESULT CALLBACK WindowObject::WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowObject* self = FromHwnd(hwnd);
  if (!self) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  self->AddRef();
  LRESULT result = self->HandleMessage(message, wparam, lparam);
  self->Release();
  return result;
}

// Listeners on the root view see a message before it is handled. Their results are not looked at,
// and the switch works on the parameters rather than the record, so they can observe a message but
// not swallow or alter it. The handle is copied first because hwnd_ may be cleared on the way.
LRESULT WindowObject::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND hwnd = hwnd_;
  if (!root_.listeners_.empty()) {
    SkinWindowMessage record = {hwnd, message, wparam, lparam};
    Dispatch(&root_, kSkinEventWindowMessage, &record);
    if (!hwnd_) return 0;  // destroyed meanwhile
  }
  switch (message) {
    case WM_NCCALCSIZE:
      if (wparam) return 0;  // the whole window is client area: the skin draws the frame
      break;
    case WM_NCACTIVATE:
      // TRUE lets the change of activation go ahead without DefWindowProc drawing a standard title
      // bar over the skin.
      return TRUE;
    case WM_NCPAINT:
      return 0;
    case WM_NCHITTEST: {
      // The casts keep the sign: on a monitor left of the primary one x can be negative, and a low
      // word of 0xFFF6 must be read as -10, not 65526.
      POINT pt = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      ::ScreenToClient(hwnd, &pt);
      // Answering HTCAPTION makes Windows move the window when this band is dragged.
      if (InDragBand(pt.y, drag_ > 0 ? Engine::Get().theme().Scale(drag_) : 0)) return HTCAPTION;
      return HTCLIENT;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_GETOBJECT:
      if (LRESULT answer = AnswerGetObject(&root_, wparam, lparam)) return answer;
      break;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      if (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
        NotifyWindowShown(this, hwnd, (pos->flags & SWP_SHOWWINDOW) != 0);
      // DefWindowProc has to see this message, because it is what sends WM_SIZE, on which the
      // layout depends.
      break;
    }
    case WM_PAINT: {
      // Painted off screen, then copied: no flicker on relayout.
      ScopedPaint paint(hwnd);
      RECT client;
      ::GetClientRect(hwnd, &client);
      ScopedMemoryDc mem(::CreateCompatibleDC(paint.dc()));
      ScopedGdiObject bitmap(::CreateCompatibleBitmap(paint.dc(), client.right, client.bottom));
      if (mem && bitmap) {
        ScopedSelectObject select(mem.Get(), bitmap.Get());
        Paint(mem.Get());
        ::BitBlt(paint.dc(), 0, 0, client.right, client.bottom, mem.Get(), 0, 0, SRCCOPY);
      }
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wparam));
      return 0;
    case WM_PRINT:
      PrintAll(reinterpret_cast<HDC>(wparam));
      return 0;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      // Each control's user data holds its view. A control without one falls through to default
      // handling.
      auto* v = reinterpret_cast<ViewObject*>(::GetWindowLongPtrW(item->hwndItem, GWLP_USERDATA));
      if (v) {
        PaintControl(item->hDC, v, item->rcItem, item->itemState);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      auto* v = reinterpret_cast<ViewObject*>(::GetWindowLongPtrW(reinterpret_cast<HWND>(lparam), GWLP_USERDATA));
      if (v) {
        ::SetBkColor(reinterpret_cast<HDC>(wparam), v->Background());
        ::SetDCBrushColor(reinterpret_cast<HDC>(wparam), v->Background());
        // The stock DC brush takes the colour set on this DC just above, so there is no brush to
        // create or free for each view.
        return reinterpret_cast<LRESULT>(::GetStockObject(DC_BRUSH));
      }
      break;
    }
    case WM_COMMAND:
      // A null lparam means a menu or an accelerator rather than a control, and is ignored.
      if (lparam) OnCommand(reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      // A rich edit sends no click notification, so its filtered left button press serves as one.
      // Returning 0 lets the control go on to process the press itself.
      if (header->code == EN_MSGFILTER) {
        auto* filter = reinterpret_cast<MSGFILTER*>(lparam);
        if (filter->msg == WM_LBUTTONDOWN) {
          auto* v = reinterpret_cast<ViewObject*>(::GetWindowLongPtrW(header->hwndFrom, GWLP_USERDATA));
          if (v) Dispatch(v, kSkinEventClick, nullptr);
        }
      }
      return 0;
    }
    case WM_SIZE:
      ApplyTemplateRegion();
      Layout();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::GetParent(focus) == hwnd) last_focus_ = focus;
      } else {
        HWND focus = ::GetFocus();
        if (!focus || ::GetAncestor(focus, GA_ROOT) != hwnd) {
          // Back to the control that had the focus, else the layout's
          // default control, else the first in tab order.
          HWND first = nullptr;
          // The remembered control may have been destroyed, hidden or disabled since. The parent
          // is compared as well, because Windows can reuse a handle value for another window.
          if (last_focus_ && ::IsWindow(last_focus_) && ::GetParent(last_focus_) == hwnd &&
              ::IsWindowVisible(last_focus_) && ::IsWindowEnabled(last_focus_))
            first = last_focus_;
          ForEachView(&root_, [&first](ViewObject* v) {
            if (!first && v->focus_ && v->hwnd_ && ::IsWindowVisible(v->hwnd_) && ::IsWindowEnabled(v->hwnd_))
              first = v->hwnd_;
          });
          if (!first) first = ::GetNextDlgTabItem(hwnd, nullptr, FALSE);
          if (first) {
            ::SetFocus(first);
            return 0;  // DefWindowProc would take the focus back to the window
          }
        } else {
          return 0;
        }
      }
      break;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wparam internally: 0xF063 masked with 0xFFF0 gives
      // 0xF060, which is SC_CLOSE. This route asks the listeners first, whereas WM_CLOSE closes
      // without asking.
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        RequestClose();
        return 0;
      }
      break;
    case WM_CLOSE:
      CloseNow();
      return 0;
    case WM_DESTROY:
      Dispatch(&root_, kSkinEventDestroy, nullptr);
      break;
    case WM_NCDESTROY: {
      // Default processing runs first, while the handle is still attached; OnDestroyed then drops
      // the reference that belongs to the native window.
      LRESULT r = ::DefWindowProcW(hwnd, message, wparam, lparam);
      OnDestroyed();
      return r;
    }
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

void WindowObject::OnCommand(HWND control, int code) {
  auto* v = reinterpret_cast<ViewObject*>(::GetWindowLongPtrW(control, GWLP_USERDATA));
  if (!v || ::GetParent(control) != hwnd_) return;
  // BN_CLICKED and STN_CLICKED are both 0, so the kind of the view decides whether the code means
  // a click.
  bool click = (code == BN_CLICKED && (v->kind_ == ViewKind::kButton || v->kind_ == ViewKind::kLink ||
                                       v->kind_ == ViewKind::kCheck)) ||
               (code == STN_CLICKED && v->kind_ == ViewKind::kText);
  if (!click) return;
  if (v->kind_ == ViewKind::kCheck) {
    v->GetState();  // take the new tick
    NotifyStateChange(v);
  }
  AddRef();
  Dispatch(v, kSkinEventClick, nullptr);
  if (hwnd_) {
    // Posted rather than sent, so the click finishes before the close request reaches RequestClose
    // by way of WM_SYSCOMMAND.
    if (v->action_ == L"close") ::PostMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    else if (v->action_ == L"minimize") ::ShowWindow(hwnd_, SW_MINIMIZE);
  }
  Release();
}

// A listener can keep the window open in two ways, by returning S_OK or by setting the flag byte
// to 0. One objection is enough, whatever the others answer.
void WindowObject::RequestClose() {
  BYTE flag = 1;
  bool keep = false;
  for (HRESULT hr : Dispatch(&root_, kSkinEventCloseRequest, &flag)) {
    if (hr == S_OK) keep = true;
  }
  if (!hwnd_ || keep || flag == 0) return;
  CloseNow();
}

void WindowObject::CloseNow() {
  if (!hwnd_) return;
  // A modal window is not destroyed here; its loop is told to end with kSkinModalClosed instead.
  if (modal_) {
    EndModal(kSkinModalClosed, 0);
    return;
  }
  ::DestroyWindow(hwnd_);
}

void WindowObject::OnDestroyed() {
  HWND hwnd = hwnd_;
  // Cleared before the listeners and the page are let go, so whatever they call back into finds
  // the window already gone.
  hwnd_ = nullptr;
  ::RemovePropW(hwnd, kWindowProp);
  ForEachView(&root_, [](ViewObject* v) { v->hwnd_ = nullptr; });
  if (in_hook_user_) {
    in_hook_user_ = false;
    RemoveHookUser();
  }
  // Drop the listeners and the page outside of any iteration.
  std::vector<ComPtr<IViewListener>> dropped;
  ForEachView(&root_, [&dropped](ViewObject* v) {
    for (auto& l : v->listeners_) dropped.push_back(std::move(l));
    v->listeners_.clear();
  });
  // page_ is emptied before OnDetach runs, so a call back into this object no longer finds the
  // page.
  ComPtr<IViewDecorate> page = std::move(page_);
  if (page) page->OnDetach();
  com_.reset();
  Release();  // the native window's reference (WndProc still holds one)
}

HRESULT WindowObject::Show(int update, int show_command) {
  if (!hwnd_) return E_FAIL;
  ::ShowWindow(hwnd_, show_command);
  if (update) ::UpdateWindow(hwnd_);
  return S_OK;
}

}  // namespace zem::skin
