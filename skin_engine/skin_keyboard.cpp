#include "skin_engine/skin_window_internal.h"

namespace zem::skin {
namespace {

// The keyboard hook of the UI thread: Escape and friends reach the page
// (IViewDecorate::PreTranslateKey), then dialog navigation (Tab, arrows)
// runs for skin windows, whatever message loop is dispatching.
HHOOK g_hook = nullptr;
int g_hook_users = 0;

LRESULT CALLBACK GetMessageHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && wparam == PM_REMOVE) {
    MSG* msg = reinterpret_cast<MSG*>(lparam);
    if (msg->hwnd && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
      HWND root = ::GetAncestor(msg->hwnd, GA_ROOT);
      WindowObject* window = WindowObject::FromHwnd(root);
      if (window && window->PreTranslate(msg)) {
        msg->message = WM_NULL;
        msg->wParam = 0;
        msg->lParam = 0;
      }
    }
  }
  return ::CallNextHookEx(g_hook, code, wparam, lparam);
}

}  // namespace

void AddHookUser() {
  if (g_hook_users++ == 0)
    g_hook = ::SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, ::GetCurrentThreadId());
}

void RemoveHookUser() {
  if (g_hook_users > 0 && --g_hook_users == 0 && g_hook) {
    ::UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
}

ViewObject* WindowObject::DefaultButton() {
  ViewObject* found = nullptr;
  ForEachView(&root_, [&found](ViewObject* v) {
    if (!found && v->focus_ && v->kind_ == ViewKind::kButton && v->EffectivelyVisible()) found = v;
  });
  return found;
}

bool WindowObject::PreTranslate(MSG* msg) {
  if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && page_) {
    ComPtr<IViewDecorate> page = page_;
    AddRef();
    bool consumed = page->PreTranslateKey(msg->hwnd, msg->message, msg->wParam, msg->lParam, msg->time,
                                          msg->pt.x, msg->pt.y);
    Release();
    if (consumed) return true;
  }
  if (!hwnd_ || msg->message != WM_KEYDOWN) return false;
  // The two dialog keys the controls do not handle themselves: Enter
  // presses the focused button, Tab / Shift+Tab move the focus. Only a key
  // addressed to the focused control counts: one posted to the window
  // itself (a key handed on by another loop) is left alone. Every other
  // key reaches the message loop unchanged (a loop may watch for keys).
  HWND focus = ::GetFocus();
  if (!focus || ::GetParent(focus) != hwnd_ || msg->hwnd != focus) return false;
  auto* v = reinterpret_cast<ViewObject*>(::GetWindowLongPtrW(focus, GWLP_USERDATA));
  if (msg->wParam == VK_RETURN && v && (v->kind_ == ViewKind::kButton || v->kind_ == ViewKind::kLink)) {
    ::SendMessageW(focus, BM_CLICK, 0, 0);
    return true;
  }
  // Enter elsewhere (a check box, an edit box) presses the default button,
  // when it can be pressed; a multi-line box keeps its Enter.
  if (msg->wParam == VK_RETURN && !(v && v->kind_ == ViewKind::kRichEdit && !v->readonly_)) {
    ViewObject* button = DefaultButton();
    if (button && button->hwnd_ && ::IsWindowVisible(button->hwnd_) && ::IsWindowEnabled(button->hwnd_)) {
      ::SendMessageW(button->hwnd_, BM_CLICK, 0, 0);
      return true;
    }
    return false;
  }
  // Escape is the title-bar close (Alt+F4 reaches it through the system
  // command the default procedure makes of it).
  if (msg->wParam == VK_ESCAPE) {
    ::PostMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  if (msg->wParam == VK_TAB) {
    bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    HWND next = ::GetNextDlgTabItem(hwnd_, focus, back ? TRUE : FALSE);
    if (next && next != focus) ::SetFocus(next);
    return true;
  }
  return false;
}

}  // namespace zem::skin
