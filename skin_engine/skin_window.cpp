#include "skin_engine/skin_window.h"

#include "base/utf.h"
#include "base/win/scoped_gdi.h"

#include <commctrl.h>
#include <richedit.h>

#include <pugixml.hpp>

#include <algorithm>
#include <map>

namespace zem::skin {
namespace {

using zem::win::ScopedGdiObject;
using zem::win::ScopedGetDc;
using zem::win::ScopedMemoryDc;
using zem::win::ScopedPaint;
using zem::win::ScopedSelectObject;

constexpr wchar_t kWindowClass[] = L"ZemSkinWindow";
constexpr wchar_t kWindowProp[] = L"ZemSkinWindowObject";
constexpr UINT_PTR kSubclassId = 0x5A454D;  // "ZEM"

std::wstring Wide(const char* text) {
  // pugixml is built for UTF-8 (char).
  return Utf8ToWide(text ? text : "");
}

// The rich-edit library stays loaded for the life of the process: its
// window classes must outlive every box made from them, and it must not be
// freed from DllMain.
const wchar_t* RichEditClass() {
  static const wchar_t* name = [] {
    if (::LoadLibraryW(L"Msftedit.dll")) return MSFTEDIT_CLASS;
    ::LoadLibraryW(L"riched20.dll");
    return RICHEDIT_CLASSW;
  }();
  return name;
}

bool RegisterWindowClass() {
  static bool registered = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_DROPSHADOW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = ModuleInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

ViewKind KindOf(const std::string& tag, bool* ok) {
  *ok = true;
  if (tag == "panel") return ViewKind::kPanel;
  if (tag == "text") return ViewKind::kText;
  if (tag == "button") return ViewKind::kButton;
  if (tag == "link") return ViewKind::kLink;
  if (tag == "check") return ViewKind::kCheck;
  if (tag == "edit") return ViewKind::kEdit;
  if (tag == "richedit") return ViewKind::kRichEdit;
  if (tag == "progress") return ViewKind::kProgress;
  if (tag == "image") return ViewKind::kImage;
  if (tag == "line") return ViewKind::kLine;
  *ok = false;
  return ViewKind::kPanel;
}

void ReadViewAttributes(ViewObject* view, const pugi::xml_node& node) {
  view->id_ = node.attribute("id").as_int(0);
  view->x_ = node.attribute("x").as_int(0);
  view->y_ = node.attribute("y").as_int(0);
  view->w_ = node.attribute("w").as_int(0);
  view->h_ = node.attribute("h").as_int(0);
  if (node.attribute("right")) view->right_ = node.attribute("right").as_int();
  if (node.attribute("bottom")) view->bottom_ = node.attribute("bottom").as_int();
  view->text_ = Engine::Get().ResolveText(Wide(node.attribute("text").value()));
  if (node.attribute("font")) view->font_ = Wide(node.attribute("font").value());
  view->color_ = Wide(node.attribute("color").value());
  view->fill_ = Wide(node.attribute("fill").value());
  view->border_ = Wide(node.attribute("border").value());
  view->style_ = Wide(node.attribute("style").value());
  view->action_ = Wide(node.attribute("action").value());
  view->bind_ = Wide(node.attribute("bind").value());
  view->label_ = Engine::Get().ResolveText(Wide(node.attribute("label").value()));
  view->align_ = Wide(node.attribute("align").value());
  view->valign_ = Wide(node.attribute("valign").value());
  if (node.attribute("ellipsis")) view->ellipsis_ = Wide(node.attribute("ellipsis").value());
  view->image_ = Wide(node.attribute("file").value());
  view->radius_ = node.attribute("radius").as_int(0);
  view->wrap_ = node.attribute("wrap").as_bool(false);
  view->readonly_ = node.attribute("readonly").as_bool(false);
  view->hidden_ = node.attribute("hidden").as_bool(false);
  view->focus_ = node.attribute("focus").as_bool(false);
  view->position_ = node.attribute("position").as_int(0);
  if (node.attribute("checked").as_bool(false)) view->state_ |= kSkinStateTicked;
  if (node.attribute("disabled").as_bool(false)) view->state_ |= kSkinStateDisabled;
}

bool BuildChildren(WindowObject* window, ViewObject* parent, const pugi::xml_node& node) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    bool ok;
    ViewKind kind = KindOf(child.name(), &ok);
    if (!ok) return false;
    auto view = std::make_unique<ViewObject>(window, parent, kind);
    ReadViewAttributes(view.get(), child);
    if (!BuildChildren(window, view.get(), child)) return false;
    parent->children_.push_back(std::move(view));
  }
  return true;
}

ViewObject* FindView(ViewObject* view, int id, bool deep) {
  for (auto& child : view->children_) {
    if (child->id_ == id) return child.get();
  }
  if (deep) {
    for (auto& child : view->children_) {
      if (ViewObject* found = FindView(child.get(), id, true)) return found;
    }
  }
  return nullptr;
}

template <typename F>
void ForEachView(ViewObject* view, F&& f) {
  f(view);
  for (auto& child : view->children_) ForEachView(child.get(), f);
}

bool HasCustomPaint(ViewKind kind) {
  return kind == ViewKind::kText || kind == ViewKind::kButton || kind == ViewKind::kLink ||
         kind == ViewKind::kCheck || kind == ViewKind::kProgress;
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

void UnregisterWindowClass() { ::UnregisterClassW(kWindowClass, ModuleInstance()); }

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

// ---------------------------------------------------------------------------
// ViewObject

ViewObject::ViewObject(WindowObject* window, ViewObject* parent, ViewKind kind)
    : window_(window), parent_(parent), kind_(kind) {
  if (kind == ViewKind::kText) ellipsis_ = L"end";
}

ViewObject::~ViewObject() = default;

HRESULT ViewObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (kind_ == ViewKind::kRoot && iid != IID_ISkinView) {
    // The root view is the window object itself.
    if (iid == IID_IUnknown || iid == IID_ISkinWindow || iid == IID_ISkinViewHost)
      return window_->QueryInterface(iid, out);
  }
  if (iid == IID_IUnknown || iid == IID_ISkinView) {
    *out = static_cast<ISkinView*>(this);
  } else if (iid == IID_ISkinText &&
             (kind_ == ViewKind::kText || kind_ == ViewKind::kButton || kind_ == ViewKind::kLink ||
              kind_ == ViewKind::kCheck || kind_ == ViewKind::kEdit || kind_ == ViewKind::kRichEdit)) {
    *out = static_cast<ISkinText*>(this);
  } else if (iid == IID_ISkinProgress && kind_ == ViewKind::kProgress) {
    *out = static_cast<ISkinProgress*>(this);
  } else if (iid == IID_ISkinEdit && (kind_ == ViewKind::kEdit || kind_ == ViewKind::kRichEdit)) {
    *out = static_cast<ISkinEdit*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG ViewObject::AddRef() { return window_->AddRef(); }
ULONG ViewObject::Release() { return window_->Release(); }

ISkinView* ViewObject::FindControl(int id, int deep) { return FindView(this, id, deep != 0); }

HRESULT ViewObject::GetRect(RECT* rect) {
  if (!rect) return E_POINTER;
  *rect = rect_;
  return S_OK;
}

DWORD ViewObject::GetState() {
  if (kind_ == ViewKind::kCheck && hwnd_) {
    if (::SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED) state_ |= kSkinStateTicked;
    else state_ &= ~kSkinStateTicked;
  }
  return state_;
}

HRESULT ViewObject::SetState(DWORD state) {
  state_ = state;
  if (hwnd_) {
    ::EnableWindow(hwnd_, (state & kSkinStateDisabled) ? FALSE : TRUE);
    if (kind_ == ViewKind::kCheck)
      ::SendMessageW(hwnd_, BM_SETCHECK, (state & kSkinStateTicked) ? BST_CHECKED : BST_UNCHECKED, 0);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
  }
  return S_OK;
}

HRESULT ViewObject::SetHidden(int hide) {
  hidden_ = hide != 0;
  window_->ApplyVisibility(this);
  return S_OK;
}

HRESULT ViewObject::AddListener(int kind, IViewListener* listener) {
  if (!listener) return E_POINTER;
  if (kind != kSkinListenEvents) return E_INVALIDARG;
  for (auto& existing : listeners_) {
    if (existing.Get() == listener) return S_OK;
  }
  listeners_.push_back(ComPtr<IViewListener>::Share(listener));
  return S_OK;
}

HRESULT ViewObject::Relayout(int, int, int) {
  // Positions do not depend on texts: recompute them, repaint this view only.
  window_->Layout(false);
  window_->InvalidateView(this, false);
  return S_OK;
}

bool ViewObject::EffectivelyVisible() const {
  for (const ViewObject* v = this; v; v = v->parent_) {
    if (v->hidden_) return false;
  }
  return true;
}

COLORREF ViewObject::Background() const {
  Theme& theme = Engine::Get().theme();
  for (const ViewObject* v = parent_; v; v = v->parent_) {
    if (!v->fill_.empty()) return theme.Color(v->fill_, RGB(255, 255, 255));
    if (v->kind_ == ViewKind::kRoot && window_->template_object())
      return window_->template_object()->def().fill;
  }
  return theme.Color(L"window", RGB(255, 255, 255));
}

HFONT ViewObject::Font() const {
  Theme& theme = Engine::Get().theme();
  FontRole role = FontRole::kBody;
  if (font_ == L"small") role = FontRole::kSmall;
  else if (font_ == L"button") role = FontRole::kButton;
  else if (font_ == L"title") role = FontRole::kTitle;
  else if (font_ == L"heading") role = FontRole::kHeading;
  else if (font_ == L"hero") role = FontRole::kHero;
  return theme.Font(role);
}

HRESULT ViewObject::Measure(int wrap_width, SIZE* extent) {
  if (!extent) return E_POINTER;
  ScopedGetDc screen(nullptr);
  HDC dc = screen.Get();
  ScopedSelectObject select(dc, Font());
  RECT rc = {0, 0, wrap_width > 0 ? wrap_width : 0, 0};
  UINT flags = DT_CALCRECT | DT_NOPREFIX | (wrap_width > 0 ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
  if (text_.empty()) {
    TEXTMETRICW tm;
    ::GetTextMetricsW(dc, &tm);
    rc.right = 0;
    rc.bottom = tm.tmHeight;
  } else {
    ::DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &rc, flags);
  }
  extent->cx = rc.right - rc.left;
  extent->cy = rc.bottom - rc.top;
  if (kind_ == ViewKind::kCheck) extent->cx += Engine::Get().theme().Scale(24);
  return S_OK;
}

HRESULT ViewObject::Redraw(int now, int reserved) {
  window_->InvalidateView(this, now != 0);
  return S_OK;
}

HRESULT ViewObject::ClientToScreen(POINT* point) {
  if (!point) return E_POINTER;
  HWND hwnd = window_->GetHwnd();
  if (!hwnd) return E_FAIL;
  return ::ClientToScreen(hwnd, point) ? S_OK : E_FAIL;
}

HRESULT ViewObject::GetText(BSTR* text) {
  if (!text) return E_POINTER;
  std::wstring value = text_;
  if (hwnd_ && (kind_ == ViewKind::kEdit || kind_ == ViewKind::kRichEdit)) {
    int n = ::GetWindowTextLengthW(hwnd_);
    value.assign(n + 1, L'\0');
    n = ::GetWindowTextW(hwnd_, value.data(), n + 1);
    value.resize(n);
  }
  *text = ::SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return *text ? S_OK : E_OUTOFMEMORY;
}

void ViewObject::SetTextValue(const std::wstring& text) {
  text_ = text;
  if (hwnd_) {
    ::SetWindowTextW(hwnd_, text_.c_str());
    ::InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

HRESULT ViewObject::SetText(SkinTextValue* value) {
  if (!value) return E_POINTER;
  SetTextValue(TextOf(value));
  return S_OK;
}

namespace {

// Whether |face| has glyphs for Chinese text. Faces that do not (a Latin
// face such as Tahoma) give way to the skin's own face: every text here is
// Chinese, and not every system links fonts for a missing glyph.
bool FaceDrawsChinese(const std::wstring& face) {
  static std::map<std::wstring, bool> cache;
  auto it = cache.find(face);
  if (it != cache.end()) return it->second;
  LOGFONTW lf = {};
  lf.lfHeight = -16;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy_s(lf.lfFaceName, face.c_str(), _TRUNCATE);
  ScopedGdiObject font(::CreateFontIndirectW(&lf));
  bool draws = false;
  if (font) {
    ScopedGetDc dc(nullptr);
    ScopedSelectObject select(dc.Get(), font.Get());
    WORD glyph = 0xFFFF;
    draws = ::GetGlyphIndicesW(dc.Get(), L"\x4E2D", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 &&
            glyph != 0xFFFF;
  }
  cache[face] = draws;
  return draws;
}

CHARFORMAT2W ToCharFormat(const SkinCharFormat& format) {
  CHARFORMAT2W cf = {};
  cf.cbSize = sizeof(cf);
  cf.dwMask = format.mask;
  cf.dwEffects = format.effects;
  cf.crTextColor = format.color;
  cf.yHeight = format.size;
  size_t n = 0;
  while (n < 31 && format.face[n]) {
    cf.szFaceName[n] = format.face[n];
    ++n;
  }
  cf.szFaceName[n] = L'\0';
  cf.bCharSet = DEFAULT_CHARSET;
  if ((cf.dwMask & CFM_FACE) && !FaceDrawsChinese(cf.szFaceName))
    wcsncpy_s(cf.szFaceName, Engine::Get().theme().face().c_str(), _TRUNCATE);
  return cf;
}

}  // namespace

HRESULT ViewObject::SetCharFormat(const SkinCharFormat* format) {
  if (!format) return E_POINTER;
  if (!hwnd_) return E_FAIL;
  CHARFORMAT2W cf = ToCharFormat(*format);
  ::SendMessageW(hwnd_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
  ::SendMessageW(hwnd_, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
  return S_OK;
}

HRESULT ViewObject::Clear() {
  text_.clear();
  if (hwnd_) ::SetWindowTextW(hwnd_, L"");
  return S_OK;
}

HRESULT ViewObject::Insert(int position, const wchar_t* text, const SkinCharFormat* format) {
  if (!text) return E_POINTER;
  if (!hwnd_) {
    // Before the window exists the text is kept for it.
    std::wstring add = text;
    if (position < 0 || static_cast<size_t>(position) > text_.size()) text_ += add;
    else text_.insert(static_cast<size_t>(position), add);
    return S_OK;
  }
  CHARRANGE range;
  if (position < 0) {
    range.cpMin = range.cpMax = -1;
    ::SendMessageW(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    ::SendMessageW(hwnd_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  } else {
    range.cpMin = range.cpMax = position;
    ::SendMessageW(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  }
  if (format) {
    CHARFORMAT2W cf = ToCharFormat(*format);
    ::SendMessageW(hwnd_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  }
  ::SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
  if (position >= 0) {
    // Leave the caret after the insertion; an empty insert at 0 parks it at
    // the start and scrolls there.
    LONG after = position + static_cast<LONG>(wcslen(text));
    range.cpMin = range.cpMax = after;
    ::SendMessageW(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    ::SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
  }
  return S_OK;
}

HRESULT ViewObject::SetPosition(int position) {
  position_ = std::clamp(position, 0, 100);
  if (hwnd_) ::SendMessageW(hwnd_, PBM_SETPOS, position_, 0);
  return S_OK;
}

// ---------------------------------------------------------------------------
// WindowObject

WindowObject::WindowObject() : root_(this, nullptr, ViewKind::kRoot) {}

WindowObject::~WindowObject() { Shutdown(); }

bool WindowObject::LoadLayout(const std::wstring& name) {
  Theme& theme = Engine::Get().theme();
  if (theme.folder().empty() || name.empty()) return false;
  pugi::xml_document doc;
  std::wstring path = theme.folder() + L"\\" + name + L".xml";
  if (!doc.load_file(path.c_str())) return false;
  pugi::xml_node window = doc.child("window");
  if (!window) return false;
  layout_name_ = name;
  width_ = window.attribute("width").as_int(480);
  height_ = window.attribute("height").as_int(320);
  drag_ = window.attribute("drag").as_int(0);
  title_ = Engine::Get().ResolveText(Wide(window.attribute("title").value()));
  root_.fill_ = Wide(window.attribute("fill").value());
  if (window.attribute("style")) layout_style_ = window.attribute("style").as_uint(layout_style_);
  if (window.attribute("exstyle")) layout_ex_style_ = window.attribute("exstyle").as_uint(0);
  if (!BuildChildren(this, &root_, window)) return false;
  ForEachView(&root_, [this](ViewObject* v) {
    if (v->bind_ == L"title") v->text_ = title_;
  });
  return true;
}

HRESULT WindowObject::AttachPage(IViewDecorate* page) {
  page_ = ComPtr<IViewDecorate>::Attach(page);
  AddRef();
  HRESULT hr = page->Attach(&root_);
  Release();
  return hr;
}

WindowObject* WindowObject::FromHwnd(HWND hwnd) {
  if (!hwnd) return nullptr;
  return static_cast<WindowObject*>(::GetPropW(hwnd, kWindowProp));
}

HRESULT WindowObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ISkinWindow) {
    *out = static_cast<ISkinWindow*>(this);
  } else if (iid == IID_ISkinViewHost) {
    *out = static_cast<ISkinViewHost*>(this);
  } else if (iid == IID_ISkinView) {
    *out = static_cast<ISkinView*>(&root_);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG WindowObject::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

void WindowObject::Shutdown() {
  if (hwnd_) ::DestroyWindow(hwnd_);
  ForEachView(&root_, [](ViewObject* v) { v->listeners_.clear(); });
  page_.Reset();
  template_ref_.Reset();
  template_ = nullptr;
}

int WindowObject::content_offset_y() const {
  if (!template_ || !template_->image()) return 0;
  const std::wstring& corner = template_->image()->corner;
  if (corner == L"lt" || corner == L"rt") return Engine::Get().theme().Scale(template_->def().pointer);
  return 0;
}

bool WindowObject::Create(DWORD ex_style, DWORD style, int, int) {
  if (hwnd_) return true;
  if (!RegisterWindowClass()) return false;
  Theme& theme = Engine::Get().theme();
  if (style == 0) style = layout_style_;
  if (ex_style == 0) ex_style = layout_ex_style_;
  style = (style & ~WS_VISIBLE) | WS_CLIPCHILDREN;
  int w = theme.Scale(width_), h = theme.Scale(height_);
  RECT work = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int x = work.left + (work.right - work.left - w) / 2;
  int y = work.top + (work.bottom - work.top - h) / 2;
  AddRef();
  HWND hwnd = ::CreateWindowExW(ex_style, kWindowClass, title_.c_str(), style, x, y, w, h, nullptr, nullptr,
                                ModuleInstance(), nullptr);
  if (!hwnd) {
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
  in_hook_user_ = true;
  CreateControls(&root_);
  Layout();
  created_once_ = true;
  Dispatch(&root_, kSkinEventDecorate, nullptr);
  Release();
  return hwnd_ != nullptr;
}

void WindowObject::CreateControls(ViewObject* view) {
  static int next_auto_id = 0xE000;
  Theme& theme = Engine::Get().theme();
  for (auto& child_ptr : view->children_) {
    ViewObject* v = child_ptr.get();
    const wchar_t* cls = nullptr;
    DWORD style = WS_CHILD;
    DWORD ex = 0;
    switch (v->kind_) {
      case ViewKind::kText: cls = L"STATIC"; style |= SS_OWNERDRAW | SS_NOTIFY; break;
      case ViewKind::kButton:
      case ViewKind::kLink:
        cls = L"BUTTON";
        style |= BS_OWNERDRAW;
        // Caption buttons stay out of the tab order (Alt+F4 and the system
        // menu serve the keyboard).
        if (v->style_ != L"close" && v->style_ != L"minimize") style |= WS_TABSTOP;
        break;
      case ViewKind::kCheck: cls = L"BUTTON"; style |= BS_AUTOCHECKBOX | WS_TABSTOP; break;
      case ViewKind::kEdit:
        cls = RichEditClass();
        style |= ES_AUTOHSCROLL | WS_TABSTOP;
        if (v->readonly_) style |= ES_READONLY;
        break;
      case ViewKind::kRichEdit:
        cls = RichEditClass();
        style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP;
        if (v->readonly_) style |= ES_READONLY;
        break;
      case ViewKind::kProgress: cls = PROGRESS_CLASSW; style |= PBS_SMOOTH; break;
      default: break;
    }
    if (cls) {
      int ctl_id = v->id_ > 0 && v->id_ < 0xE000 ? v->id_ : next_auto_id++;
      if (next_auto_id > 0xFFF0) next_auto_id = 0xE000;
      const std::wstring& name = v->text_.empty() ? v->label_ : v->text_;
      v->hwnd_ = ::CreateWindowExW(ex, cls, name.c_str(), style, 0, 0, 0, 0, hwnd_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(ctl_id)), ModuleInstance(),
                                   nullptr);
      if (v->hwnd_) {
        ::SetWindowLongPtrW(v->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(v));
        ::SendMessageW(v->hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(v->Font()), FALSE);
        if (v->kind_ == ViewKind::kCheck || v->kind_ == ViewKind::kProgress)
          ::SetWindowSubclass(v->hwnd_, ControlSubclass, kSubclassId, reinterpret_cast<DWORD_PTR>(v));
        if (v->kind_ == ViewKind::kCheck)
          ::SendMessageW(v->hwnd_, BM_SETCHECK, (v->state_ & kSkinStateTicked) ? BST_CHECKED : BST_UNCHECKED, 0);
        if (v->kind_ == ViewKind::kProgress) {
          ::SendMessageW(v->hwnd_, PBM_SETRANGE32, 0, 100);
          ::SendMessageW(v->hwnd_, PBM_SETPOS, v->position_, 0);
        }
        if (v->kind_ == ViewKind::kEdit || v->kind_ == ViewKind::kRichEdit) {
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
        if (v->state_ & kSkinStateDisabled) ::EnableWindow(v->hwnd_, FALSE);
        if (v->EffectivelyVisible()) ::ShowWindow(v->hwnd_, SW_SHOWNA);
      }
    }
    CreateControls(v);
  }
}

void WindowObject::Layout(bool repaint_all) {
  if (!hwnd_) {
    // Rectangles before the window exists follow the layout's own size.
    Theme& theme = Engine::Get().theme();
    RECT area = {0, 0, theme.Scale(width_), theme.Scale(height_)};
    root_.rect_ = area;
    for (auto& child : root_.children_) LayoutView(child.get(), area);
    return;
  }
  RECT client;
  ::GetClientRect(hwnd_, &client);
  RECT area = client;
  int offset = content_offset_y();
  area.top += offset;
  if (template_ && template_->image() && offset == 0)
    area.bottom -= Engine::Get().theme().Scale(template_->def().pointer);
  root_.rect_ = area;
  for (auto& child : root_.children_) LayoutView(child.get(), area);
  if (repaint_all) ::InvalidateRect(hwnd_, nullptr, TRUE);
}

// Moves a control unless it is already there (no needless repaint).
void WindowObject::MoveControl(HWND control, const RECT& r) {
  RECT now;
  ::GetWindowRect(control, &now);
  ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&now), 2);
  if (::EqualRect(&now, &r)) return;
  ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void WindowObject::LayoutView(ViewObject* v, const RECT& area) {
  Theme& theme = Engine::Get().theme();
  int aw = area.right - area.left, ah = area.bottom - area.top;
  int x = theme.Scale(v->x_), y = theme.Scale(v->y_);
  int w = v->right_ != INT_MIN ? aw - x - theme.Scale(v->right_) : theme.Scale(v->w_);
  int h = v->bottom_ != INT_MIN ? ah - y - theme.Scale(v->bottom_) : theme.Scale(v->h_);
  if (v->x_ < 0) x = aw + x - w;
  if (v->y_ < 0) y = ah + y - h;
  v->rect_ = {area.left + x, area.top + y, area.left + x + std::max(w, 0), area.top + y + std::max(h, 0)};
  if (v->hwnd_) {
    RECT r = v->rect_;
    if (v->kind_ == ViewKind::kEdit) {
      // The box's frame is painted by the window; the text sits inside it.
      int pad = theme.Scale(8);
      TEXTMETRICW tm;
      {
        ScopedGetDc dc(v->hwnd_);
        ScopedSelectObject select(dc.Get(), v->Font());
        ::GetTextMetricsW(dc.Get(), &tm);
      }
      int line = static_cast<int>(tm.tmHeight) + theme.Scale(4);
      int top = r.top + std::max<int>(1, (r.bottom - r.top - line) / 2);
      r = {r.left + pad, top, r.right - pad, top + line};
    } else if (v->kind_ == ViewKind::kRichEdit) {
      InflateRect(&r, -theme.Scale(1), -theme.Scale(1));
      RECT inner = {theme.Scale(10), theme.Scale(8), 0, 0};
      MoveControl(v->hwnd_, r);
      RECT fmt = {inner.left, inner.top, r.right - r.left - inner.left - ::GetSystemMetrics(SM_CXVSCROLL),
                  r.bottom - r.top - inner.top};
      ::SendMessageW(v->hwnd_, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
      r = {};
    }
    if (r.right > r.left || r.bottom > r.top) MoveControl(v->hwnd_, r);
  }
  for (auto& child : v->children_) LayoutView(child.get(), v->rect_);
}

void WindowObject::ApplyVisibility(ViewObject* view) {
  ForEachView(view, [](ViewObject* v) {
    if (v->hwnd_) ::ShowWindow(v->hwnd_, v->EffectivelyVisible() ? SW_SHOWNA : SW_HIDE);
  });
  if (hwnd_) ::InvalidateRect(hwnd_, &view->rect_, TRUE);
}

void WindowObject::InvalidateView(ViewObject* view, bool now) {
  if (!hwnd_) return;
  if (view->hwnd_) {
    ::InvalidateRect(view->hwnd_, nullptr, TRUE);
    if (now) ::UpdateWindow(view->hwnd_);
  } else {
    ::RedrawWindow(hwnd_, view->kind_ == ViewKind::kRoot ? nullptr : &view->rect_, nullptr,
                   RDW_INVALIDATE | RDW_ALLCHILDREN | (now ? RDW_UPDATENOW : 0));
  }
  if (now) ::UpdateWindow(hwnd_);
}

std::vector<HRESULT> WindowObject::Dispatch(ViewObject* view, int code, void* param) {
  std::vector<HRESULT> results;
  if (view->listeners_.empty()) return results;
  // Listeners may close the window or register others while they run.
  std::vector<ComPtr<IViewListener>> listeners = view->listeners_;
  AddRef();
  for (auto& listener : listeners) results.push_back(listener->OnEvent(view->id_, code, param));
  Release();
  return results;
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
  if (msg->wParam == VK_TAB) {
    bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    HWND next = ::GetNextDlgTabItem(hwnd_, focus, back ? TRUE : FALSE);
    if (next && next != focus) ::SetFocus(next);
    return true;
  }
  return false;
}

LRESULT CALLBACK WindowObject::WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowObject* self = FromHwnd(hwnd);
  if (!self) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  self->AddRef();
  LRESULT result = self->HandleMessage(message, wparam, lparam);
  self->Release();
  return result;
}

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
      return TRUE;
    case WM_NCPAINT:
      return 0;
    case WM_NCHITTEST: {
      POINT pt = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      ::ScreenToClient(hwnd, &pt);
      if (drag_ > 0 && pt.y >= 0 && pt.y < Engine::Get().theme().Scale(drag_)) return HTCAPTION;
      return HTCLIENT;
    }
    case WM_ERASEBKGND:
      return 1;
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
        return reinterpret_cast<LRESULT>(::GetStockObject(DC_BRUSH));
      }
      break;
    }
    case WM_COMMAND:
      if (lparam) OnCommand(reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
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
  bool click = (code == BN_CLICKED && (v->kind_ == ViewKind::kButton || v->kind_ == ViewKind::kLink ||
                                       v->kind_ == ViewKind::kCheck)) ||
               (code == STN_CLICKED && v->kind_ == ViewKind::kText);
  if (!click) return;
  if (v->kind_ == ViewKind::kCheck) v->GetState();  // take the new tick
  AddRef();
  Dispatch(v, kSkinEventClick, nullptr);
  if (hwnd_) {
    if (v->action_ == L"close") ::PostMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    else if (v->action_ == L"minimize") ::ShowWindow(hwnd_, SW_MINIMIZE);
  }
  Release();
}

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
  if (modal_) {
    EndModal(kSkinModalClosed, 0);
    return;
  }
  ::DestroyWindow(hwnd_);
}

void WindowObject::OnDestroyed() {
  HWND hwnd = hwnd_;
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
  ComPtr<IViewDecorate> page = std::move(page_);
  if (page) page->OnDetach();
  Release();  // the native window's reference (WndProc still holds one)
}

HRESULT WindowObject::Show(int update, int show_command) {
  if (!hwnd_) return E_FAIL;
  ::ShowWindow(hwnd_, show_command);
  if (update) ::UpdateWindow(hwnd_);
  return S_OK;
}

int WindowObject::ShowModal(HWND owner, int reserved) {
  if (modal_) return kSkinModalClosed;
  if (!hwnd_ && !Create(0, 0, 0, 0)) return kSkinModalClosed;
  AddRef();
  modal_ = true;
  modal_done_ = false;
  modal_code_ = kSkinModalClosed;
  bool owner_was_enabled = false;
  if (owner && ::IsWindow(owner)) {
    ::SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    RECT orc, rc;
    if (::IsWindowVisible(owner) && ::GetWindowRect(owner, &orc) && ::GetWindowRect(hwnd_, &rc)) {
      int w = rc.right - rc.left, h = rc.bottom - rc.top;
      ::SetWindowPos(hwnd_, nullptr, orc.left + (orc.right - orc.left - w) / 2,
                     orc.top + (orc.bottom - orc.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
  if (owner_was_enabled) ::EnableWindow(owner, TRUE);
  if (hwnd_) {
    ::ShowWindow(hwnd_, SW_HIDE);
    ::DestroyWindow(hwnd_);
  }
  if (owner && ::IsWindow(owner) && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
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

HRESULT WindowObject::Redecorate() {
  Dispatch(&root_, kSkinEventRedecorate, nullptr);
  return S_OK;
}

HRESULT WindowObject::SetTitle(SkinTextValue* title) {
  if (!title) return E_POINTER;
  title_ = TextOf(title);
  if (hwnd_) ::SetWindowTextW(hwnd_, title_.c_str());
  ForEachView(&root_, [this](ViewObject* v) {
    if (v->bind_ == L"title") v->SetTextValue(title_);
  });
  return S_OK;
}

HRESULT WindowObject::SetTemplate(IUnknown* template_object) {
  if (!template_object) return E_POINTER;
  ComPtr<ISkinTemplate> object;
  if (FAILED(template_object->QueryInterface(kIidTemplateObject, reinterpret_cast<void**>(object.Receive()))))
    return E_INVALIDARG;
  template_ = static_cast<TemplateObject*>(object.Get());
  template_ref_ = object;
  ApplyTemplateRegion();
  if (hwnd_) Layout();
  return S_OK;
}

void WindowObject::ApplyTemplateRegion() {
  if (!hwnd_ || !template_) return;
  RECT client;
  ::GetClientRect(hwnd_, &client);
  ScopedGdiObject region(TemplateRegion(client, template_));
  // On success the system owns the region.
  if (region && ::SetWindowRgn(hwnd_, static_cast<HRGN>(region.Get()), TRUE)) region.Release();
}

HRESULT WindowObject::Move(int x, int y, int width, int height, int reserved) {
  if (!hwnd_) return E_FAIL;
  ::SetWindowPos(hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  return S_OK;
}

void WindowObject::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(hwnd_, &client);
  Theme& theme = Engine::Get().theme();
  if (template_) {
    PaintTemplateFrame(dc, client, template_);
  } else {
    COLORREF fill = theme.Color(root_.fill_.empty() ? L"window" : root_.fill_, RGB(255, 255, 255));
    ::SetDCBrushColor(dc, fill);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
  }
  for (auto& child : root_.children_) PaintDecor(dc, child.get());
  if (!template_) {
    // A hairline frame: the skin's windows have no system border.
    ::SetDCBrushColor(dc, theme.Color(L"frame", RGB(0xB8, 0xC2, 0xCE)));
    ::FrameRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
  }
}

void WindowObject::PaintBackdrop(HDC dc, HWND control, const RECT& fallback) {
  if (!hwnd_) return;
  RECT rc = fallback;
  if (control) {
    ::GetWindowRect(control, &rc);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
  }
  int saved = ::SaveDC(dc);
  ::OffsetViewportOrgEx(dc, -rc.left, -rc.top, nullptr);
  ::IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
  Paint(dc);
  ::RestoreDC(dc, saved);
}

void WindowObject::PaintDecor(HDC dc, ViewObject* view) {
  if (view->hidden_) return;
  PaintDecoration(dc, view);
  for (auto& child : view->children_) PaintDecor(dc, child.get());
}

void WindowObject::PrintAll(HDC dc) {
  if (!hwnd_) return;
  Paint(dc);
  ForEachView(&root_, [this, dc](ViewObject* v) {
    if (!v->hwnd_ || !v->EffectivelyVisible()) return;
    RECT rc;
    ::GetWindowRect(v->hwnd_, &rc);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
    int saved = ::SaveDC(dc);
    ::OffsetViewportOrgEx(dc, rc.left, rc.top, nullptr);
    ::IntersectClipRect(dc, 0, 0, rc.right - rc.left, rc.bottom - rc.top);
    RECT local = {0, 0, rc.right - rc.left, rc.bottom - rc.top};
    if (HasCustomPaint(v->kind_)) {
      PaintControl(dc, v, local, ::IsWindowEnabled(v->hwnd_) ? 0 : ODS_DISABLED);
    } else {
      ::SendMessageW(v->hwnd_, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                     PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    }
    ::RestoreDC(dc, saved);
  });
}

// ---------------------------------------------------------------------------
// WindowManager

class WindowManagerImpl final : public WindowManager {
 public:
  ~WindowManagerImpl() {
    for (WindowObject* window : windows_) {
      window->Shutdown();
      window->Release();
    }
  }
  ZEM_SKIN_REFCOUNT()
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_WindowManager) {
      *out = static_cast<WindowManager*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

  ISkinWindow* STDMETHODCALLTYPE OpenWindow(WindowSpec* spec, int mode) override {
    std::wstring layout;
    int page_id = 0;
    if (!ReadWindowSpec(spec, &layout, &page_id)) return nullptr;
    auto* window = new WindowObject();
    if (!window->LoadLayout(layout)) {
      window->Release();
      return nullptr;
    }
    if (mode == kSkinOpenWithPage && page_id != 0) {
      ViewFactoryCallback callback = Engine::Get().FactoryFor(page_id);
      IViewDecorate* page = nullptr;
      if (!callback || !callback(page_id, &page) || !page) {
        if (page) page->Release();
        window->Release();
        return nullptr;
      }
      window->Layout();
      window->AttachPage(page);
    }
    windows_.push_back(window);
    return window;
  }

 private:
  std::vector<WindowObject*> windows_;
};

WindowManager* NewWindowManager() { return new WindowManagerImpl(); }

}  // namespace zem::skin
