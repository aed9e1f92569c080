#include "skin_engine/skin_window_internal.h"

#include "skin_engine/skin_accessible.h"

#include <commctrl.h>
#include <richedit.h>

#include <string>

namespace zem::skin {
namespace {

constexpr UINT_PTR kSubclassId = 0x5A454D;  // "ZEM"
constexpr UINT_PTR kAccessSubclassId = 0x5A454E;

// A library of the system folder, by its full path, its own imports from
// there too: never one of that name beside the engine or the program, or in
// the current folder.
HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  HMODULE library = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // A Windows 7 without the flags' update rejects the flag.
  if (!library && ::GetLastError() == ERROR_INVALID_PARAMETER) {
    library = ::LoadLibraryExW(path.c_str(), nullptr, 0);
  }
  return library;
}

// The rich-edit library stays loaded for the life of the process: its
// window classes must outlive every box made from them, and it must not be
// freed from DllMain.
const wchar_t* RichEditClass() {
  static const wchar_t* name = [] {
    if (LoadSystemLibrary(L"Msftedit.dll")) return MSFTEDIT_CLASS;
    LoadSystemLibrary(L"riched20.dll");
    return RICHEDIT_CLASSW;
  }();
  return name;
}

// Check boxes and progress bars keep their own behaviour (keyboard,
// accessibility) but are painted by the skin.
LRESULT CALLBACK ControlSubclass(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                 DWORD_PTR data) {
  auto* view = reinterpret_cast<ViewObject*>(data);
  switch (message) {
    case WM_PAINT: {
      ScopedPaint paint(hwnd);
      RECT rc;
      ::GetClientRect(hwnd, &rc);
      UINT state = 0;
      if (::GetFocus() == hwnd) state |= ODS_FOCUS;
      if (!::IsWindowEnabled(hwnd)) state |= ODS_DISABLED;
      PaintControl(paint.dc(), view, rc, state);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT rc;
      ::GetClientRect(hwnd, &rc);
      PaintControl(reinterpret_cast<HDC>(wparam), view, rc, 0);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(hwnd, ControlSubclass, kSubclassId);
      break;
  }
  LRESULT result = ::DefSubclassProc(hwnd, message, wparam, lparam);
  if (view->kind_ == ViewKind::kCheck) {
    switch (message) {
      // The button paints itself directly on these; paint it over in the
      // skin's look.
      case BM_SETCHECK: case BM_SETSTATE: case WM_SETFOCUS: case WM_KILLFOCUS: case WM_ENABLE:
      case WM_SETTEXT: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_KEYDOWN: case WM_KEYUP:
      case WM_UPDATEUISTATE: case WM_CAPTURECHANGED: case WM_LBUTTONDBLCLK:
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        break;
    }
  }
  return result;
}

// Every native control: its accessible object and the focus event.
LRESULT CALLBACK AccessSubclass(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR data) {
  auto* view = reinterpret_cast<ViewObject*>(data);
  switch (message) {
    case WM_GETOBJECT:
      if (LRESULT answer = AnswerGetObject(view, wparam, lparam)) return answer;
      break;
    case WM_SETFOCUS: {
      LRESULT result = ::DefSubclassProc(hwnd, message, wparam, lparam);
      NotifyFocus(view);
      return result;
    }
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(hwnd, AccessSubclass, kAccessSubclassId);
      break;
  }
  return ::DefSubclassProc(hwnd, message, wparam, lparam);
}

}  // namespace

namespace {

// The native control of a view: its window class and styles; no class for
// a view drawn on the window itself.
struct NativeControl {
  const wchar_t* window_class = nullptr;
  DWORD style = WS_CHILD;
};

NativeControl NativeControlOf(const ViewObject& v) {
  NativeControl control;
  DWORD& style = control.style;
  switch (v.kind_) {
    case ViewKind::kText:
      control.window_class = L"STATIC";
      style |= SS_OWNERDRAW | SS_NOTIFY;
      break;
    case ViewKind::kButton:
    case ViewKind::kLink:
      control.window_class = L"BUTTON";
      style |= BS_OWNERDRAW;
      // Caption buttons stay out of the tab order (Alt+F4 and the system
      // menu serve the keyboard).
      if (v.style_ != L"close" && v.style_ != L"minimize") style |= WS_TABSTOP;
      break;
    case ViewKind::kCheck:
      control.window_class = L"BUTTON";
      style |= BS_AUTOCHECKBOX | WS_TABSTOP;
      break;
    case ViewKind::kEdit:
      control.window_class = RichEditClass();
      style |= ES_AUTOHSCROLL | WS_TABSTOP;
      if (v.readonly_) style |= ES_READONLY;
      break;
    case ViewKind::kRichEdit:
      control.window_class = RichEditClass();
      style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP;
      if (v.readonly_) style |= ES_READONLY;
      break;
    case ViewKind::kProgress:
      control.window_class = PROGRESS_CLASSW;
      style |= PBS_SMOOTH;
      break;
    default:
      break;
  }
  return control;
}

// An edit box's colours and font from the theme, its text, and the events
// it reports.
void SetUpEditControl(ViewObject* v, Theme& theme) {
  COLORREF bg = theme.Color(v->fill_.empty() ? L"window" : v->fill_, RGB(255, 255, 255));
  ::SendMessageW(v->hwnd_, EM_SETBKGNDCOLOR, 0, bg);
  CHARFORMAT2W cf = {};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_CHARSET;
  cf.yHeight = MulDiv(v->font_ == L"small" ? 12 : 13, 72 * 20, 96);
  cf.crTextColor = theme.Color(v->color_.empty() ? L"text" : v->color_, RGB(0, 0, 0));
  cf.bCharSet = DEFAULT_CHARSET;
  wcsncpy_s(cf.szFaceName, theme.face().c_str(), _TRUNCATE);
  ::SendMessageW(v->hwnd_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
  ::SendMessageW(v->hwnd_, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
  ::SendMessageW(v->hwnd_, EM_SETEVENTMASK, 0, ENM_MOUSEEVENTS | ENM_CHANGE);
  ::SetWindowTextW(v->hwnd_, v->text_.c_str());
}

// A new control of |v|: the view behind it, its font, the subclasses, the
// state the view holds, and whether it shows.
void SetUpNativeControl(ViewObject* v, Theme& theme) {
  ::SetWindowLongPtrW(v->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(v));
  ::SendMessageW(v->hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(v->Font()), FALSE);
  if (v->kind_ == ViewKind::kCheck || v->kind_ == ViewKind::kProgress) {
    ::SetWindowSubclass(v->hwnd_, ControlSubclass, kSubclassId, reinterpret_cast<DWORD_PTR>(v));
  }
  ::SetWindowSubclass(v->hwnd_, AccessSubclass, kAccessSubclassId, reinterpret_cast<DWORD_PTR>(v));
  if (v->kind_ == ViewKind::kCheck) {
    ::SendMessageW(v->hwnd_, BM_SETCHECK, (v->state_ & kSkinStateTicked) ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (v->kind_ == ViewKind::kProgress) {
    ::SendMessageW(v->hwnd_, PBM_SETRANGE32, 0, 100);
    ::SendMessageW(v->hwnd_, PBM_SETPOS, v->position_, 0);
  }
  if (v->kind_ == ViewKind::kEdit || v->kind_ == ViewKind::kRichEdit) SetUpEditControl(v, theme);
  if (v->state_ & kSkinStateDisabled) ::EnableWindow(v->hwnd_, FALSE);
  if (v->EffectivelyVisible()) ::ShowWindow(v->hwnd_, SW_SHOWNA);
}

}  // namespace

void WindowObject::CreateControls(ViewObject* view) {
  static int next_auto_id = 0xE000;
  Theme& theme = Engine::Get().theme();
  for (auto& child_ptr : view->children_) {
    ViewObject* v = child_ptr.get();
    const NativeControl control = NativeControlOf(*v);
    if (control.window_class) {
      int ctl_id = v->id_ > 0 && v->id_ < 0xE000 ? v->id_ : next_auto_id++;
      if (next_auto_id > 0xFFF0) next_auto_id = 0xE000;
      const std::wstring& name = v->text_.empty() ? v->label_ : v->text_;
      v->hwnd_ = ::CreateWindowExW(0, control.window_class, name.c_str(), control.style, 0, 0, 0, 0, hwnd_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(ctl_id)), ModuleInstance(),
                                   nullptr);
      if (v->hwnd_) SetUpNativeControl(v, theme);
    }
    CreateControls(v);
  }
}

// Moves a control unless it is already there (no needless repaint).
void WindowObject::MoveControl(HWND control, const RECT& r) {
  RECT now;
  ::GetWindowRect(control, &now);
  ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&now), 2);
  if (::EqualRect(&now, &r)) return;
  ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void WindowObject::ApplyVisibility(ViewObject* view) {
  ForEachView(view, [](ViewObject* v) {
    if (v->hwnd_) ::ShowWindow(v->hwnd_, v->EffectivelyVisible() ? SW_SHOWNA : SW_HIDE);
  });
  if (hwnd_) ::InvalidateRect(hwnd_, &view->rect_, TRUE);
  KeepFocusShown();
}

// The keyboard focus never stays on a control that a view switch hid (nor
// on the window itself, where hiding the focused control leaves it): it
// moves to the default button, else to the first control in tab order.
void WindowObject::KeepFocusShown() {
  HWND focus = ::GetFocus();
  if (!hwnd_ || !focus) return;
  if (focus != hwnd_ && (::GetParent(focus) != hwnd_ || ::IsWindowVisible(focus))) return;
  ViewObject* button = DefaultButton();
  HWND next = button && button->hwnd_ && ::IsWindowVisible(button->hwnd_) && ::IsWindowEnabled(button->hwnd_)
                  ? button->hwnd_
                  : ::GetNextDlgTabItem(hwnd_, nullptr, FALSE);
  if (next && ::IsWindowVisible(next)) ::SetFocus(next);
}

}  // namespace zem::skin
