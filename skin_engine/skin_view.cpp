/*
 * Implements the nodes of a window's control tree, which the skin's pages reach through COM
 * interfaces. Each node keeps a model of its text, state and position, and the setters also pass a
 * change on to the native control once hwnd_ is set; before that most of them only update the
 * model. Where the user can change the control directly, as with check marks and edited text,
 * reads go back to it. Layout, visibility and repainting are handed to the owning WindowObject,
 * while fonts and colours come from the engine's theme. References are counted on the window, so a
 * pointer to one view keeps the whole tree alive.
 */
#include "skin_engine/skin_window_internal.h"

#include "skin_engine/skin_accessible.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <string>

namespace zem::skin {
namespace {

// Looks at the direct children before going deeper, and does not test the starting view itself.
// With duplicate ids a direct child wins; below that, the first child's whole subtree is searched
// before the second child's. The result carries no added reference.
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


}  // namespace

// ---------------------------------------------------------------------------
// ViewObject

namespace {
int NextSerial() {
  static int next = 0;
  return ++next;
}
}  // namespace

ViewObject::ViewObject(WindowObject* window, ViewObject* parent, ViewKind kind)
    : window_(window), parent_(parent), kind_(kind), serial_(NextSerial()) {
  if (kind == ViewKind::kText) ellipsis_ = L"end";
}

ViewObject::~ViewObject() = default;

HRESULT ViewObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // COM requires one IUnknown pointer per object, and the root shares its identity with the
  // window, so these requests go there. Other views answer IUnknown themselves with their
  // ISkinView pointer.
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
  // The new reference lands on the window, which owns the view.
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

// The user can tick a check box without the model knowing, so the tick bit is refreshed from the
// native button first. The other bits are returned as last set.
DWORD ViewObject::GetState() {
  if (kind_ == ViewKind::kCheck && hwnd_) {
    if (::SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED) state_ |= kSkinStateTicked;
    else state_ &= ~kSkinStateTicked;
  }
  return state_;
}

// Replaces the whole mask. To change one bit, a caller has to read the state, alter it and pass it
// back, or the other bits are lost.
HRESULT ViewObject::SetState(DWORD state) {
  // Must run before state_ is assigned: GetState writes the live tick into state_ and would
  // otherwise alter the new value before it reaches the button.
  const bool changed = GetState() != state;
  state_ = state;
  if (hwnd_) {
    ::EnableWindow(hwnd_, (state & kSkinStateDisabled) ? FALSE : TRUE);
    if (kind_ == ViewKind::kCheck)
      ::SendMessageW(hwnd_, BM_SETCHECK, (state & kSkinStateTicked) ? BST_CHECKED : BST_UNCHECKED, 0);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
    if (changed) NotifyStateChange(this);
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
  // Adding the same listener twice succeeds but keeps one entry, so it gets each event once.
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

// Native controls are children of the window, not of their panel, so hiding a panel does not hide
// them by itself. The walk up to the root finds a hidden container at any level.
bool ViewObject::EffectivelyVisible() const {
  for (const ViewObject* v = this; v; v = v->parent_) {
    if (v->hidden_) return false;
  }
  return true;
}

COLORREF ViewObject::Background() const {
  Theme& theme = Engine::Get().theme();
  // Starts at the parent, so the view's own fill does not count. The nearest filled ancestor wins:
  // a text in an unfilled panel inside a "surface" panel gets the surface colour. A root without a
  // fill uses its template's.
  for (const ViewObject* v = parent_; v; v = v->parent_) {
    if (!v->fill_.empty()) return theme.Color(v->fill_, RGB(255, 255, 255));
    if (v->kind_ == ViewKind::kRoot && window_->template_object())
      return window_->template_object()->def().fill;
  }
  return theme.Color(L"window", RGB(255, 255, 255));
}

HFONT ViewObject::Font() const {
  Theme& theme = Engine::Get().theme();
  // Body is also the result for a font name not listed below.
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
  // A wrap width of zero or less measures a single line. DT_NOPREFIX makes an ampersand count as a
  // character instead of marking a shortcut.
  UINT flags = DT_CALCRECT | DT_NOPREFIX | (wrap_width > 0 ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
  // Empty text has no width but still reports the height of one line, so a caller that stacks
  // views by height keeps room for it.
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
  // The box beside the caption takes part of the control's width.
  if (kind_ == ViewKind::kCheck) extent->cx += Engine::Get().theme().Scale(24);
  return S_OK;
}

HRESULT ViewObject::Redraw(int now, int reserved) {
  window_->InvalidateView(this, now != 0);
  return S_OK;
}

// The point is relative to the window's client area, as in GetRect, not to this view.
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
    // The reported length may exceed the real one and leaves out the terminator. The buffer
    // therefore gets one extra character and is cut to the count actually copied.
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
  // Each face is probed once per process, and a failed probe is remembered as false.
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
    // One common Chinese character stands for the whole script. GetGlyphIndicesW reports 0xFFFF
    // for a glyph the font lacks, and the same starting value covers a failed call.
    WORD glyph = 0xFFFF;
    draws = ::GetGlyphIndicesW(dc.Get(), L"\x4E2D", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 &&
            glyph != 0xFFFF;
  }
  cache[face] = draws;
  return draws;
}

// Mask, effects and size pass through unchanged, so they must already be in rich edit terms; the
// size is in twips, where 10 points are 200.
CHARFORMAT2W ToCharFormat(const SkinCharFormat& format) {
  CHARFORMAT2W cf = {};
  cf.cbSize = sizeof(cf);
  cf.dwMask = format.mask;
  cf.dwEffects = format.effects;
  cf.crTextColor = format.color;
  cf.yHeight = format.size;
  size_t n = 0;
  // Stops after 31 characters, which leaves room for the terminator even when the source fills its
  // array.
  while (n < 31 && format.face[n]) {
    cf.szFaceName[n] = format.face[n];
    ++n;
  }
  cf.szFaceName[n] = L'\0';
  cf.bCharSet = DEFAULT_CHARSET;
  // Without CFM_FACE the control ignores the face name, so there is nothing to replace.
  if ((cf.dwMask & CFM_FACE) && !FaceDrawsChinese(cf.szFaceName))
    wcsncpy_s(cf.szFaceName, Engine::Get().theme().face().c_str(), _TRUNCATE);
  return cf;
}

}  // namespace

HRESULT ViewObject::SetCharFormat(const SkinCharFormat* format) {
  if (!format) return E_POINTER;
  // Unlike text, a format is not kept for later: the call fails until the native control exists.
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
    // A negative position, or one past the end, appends.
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
  // The selection is empty here, so the format applies to the insertion point and is taken on by
  // the text inserted next. It has to be sent before EM_REPLACESEL.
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
  const int old = position_;
  // Out-of-range values are clamped before the comparison below, so 130 followed by 150 stores 100
  // twice and raises one event at most.
  position_ = std::clamp(position, 0, 100);
  if (hwnd_) ::SendMessageW(hwnd_, PBM_SETPOS, position_, 0);
  // The pages set the bar only as often as they show its percent: the
  // event is throttled with it.
  if (position_ != old) NotifyValueChange(this);
  return S_OK;
}

}  // namespace zem::skin
