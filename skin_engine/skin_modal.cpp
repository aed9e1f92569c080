/*
 * Runs a window as a modal dialog on a nested message loop. ShowModal disables the owner,
 * dispatches messages until EndModal sets modal_done_ or the window handle goes away, then
 * restores the owner and destroys the window. EndModal only records the result and wakes the loop,
 * so ShowModal does the teardown.
 */
#include "skin_engine/skin_window_internal.h"

namespace zem::skin {

int WindowObject::ShowModal(HWND owner, int reserved) {
  if (modal_) return kSkinModalClosed;
  if (!hwnd_ && !Create(0, 0, 0, 0)) return kSkinModalClosed;
  // Keeps the object alive if a dispatched handler drops the last outside reference.
  AddRef();
  modal_ = true;
  modal_done_ = false;
  modal_code_ = kSkinModalClosed;
  bool owner_was_enabled = false;
  if (owner && ::IsWindow(owner)) {
    ::SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    RECT orc, rc;
    if (::IsWindowVisible(owner) && ::GetWindowRect(owner, &orc) && ::GetWindowRect(hwnd_, &rc)) {
      const Point corner = CenterIn(ToRect(orc), rc.right - rc.left, rc.bottom - rc.top);
      ::SetWindowPos(hwnd_, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    owner_was_enabled = ::IsWindowEnabled(owner) != FALSE;
    if (owner_was_enabled) ::EnableWindow(owner, FALSE);
  }
  ::ShowWindow(hwnd_, SW_SHOW);
  ::SetForegroundWindow(hwnd_);
  bool quit = false;
  WPARAM quit_code = 0;
  while (!modal_done_ && hwnd_) {
    MSG msg;
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quit_code = msg.wParam;
      break;
    }
    if (got < 0) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  int code = modal_done_ ? modal_code_ : kSkinModalClosed;
  modal_ = false;
  // The owner is enabled before the dialog disappears; otherwise Windows would activate some other
  // window.
  if (owner_was_enabled) ::EnableWindow(owner, TRUE);
  if (hwnd_) {
    ::ShowWindow(hwnd_, SW_HIDE);
    ::DestroyWindow(hwnd_);
  }
  if (owner && ::IsWindow(owner) && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
  // The nested loop swallowed WM_QUIT, so it is posted again for the outer loop.
  if (quit) ::PostQuitMessage(static_cast<int>(quit_code));
  Release();
  return code;
}

HRESULT WindowObject::EndModal(int code, int reserved) {
  if (!modal_) return E_FAIL;
  modal_done_ = true;
  modal_code_ = code;
  if (hwnd_) ::PostMessageW(hwnd_, WM_NULL, 0, 0);  // wake the loop
  return S_OK;
}

}  // namespace zem::skin
