/*
 * Keeps a window's view tree in step with its native window: geometry, painting, title, template
 * shape and events. Layout walks the tree from the root, works out each view's rectangle from its
 * container's and moves the native controls to match. Paint draws the background and then the
 * decoration of the views, and both PaintBackdrop and PrintAll reuse it on a shifted or foreign
 * device context. Dispatch carries events to the listeners of a view. Much of this depends on
 * hwnd_: without it titles and templates are only stored, rectangles follow the layout file's own
 * size, and painting is skipped.
 */
#include "skin_engine/skin_window_internal.h"

#include <algorithm>
#include <vector>

namespace zem::skin {
namespace {

// These kinds are drawn by PaintControl, so PrintAll can call it directly; the other native
// controls have to print themselves.
bool HasCustomPaint(ViewKind kind) {
  return kind == ViewKind::kText || kind == ViewKind::kButton || kind == ViewKind::kLink ||
         kind == ViewKind::kCheck || kind == ViewKind::kProgress;
}

}  // namespace

// ---------------------------------------------------------------------------
// WindowObject

WindowObject::WindowObject() : root_(this, nullptr, ViewKind::kRoot) {}

WindowObject::~WindowObject() { Shutdown(); }

HRESULT WindowObject::AttachPage(IViewDecorate* page) {
  page_ = ComPtr<IViewDecorate>::Attach(page);
  // The page may drop the last outside reference while it attaches. This one keeps the window
  // alive until the call returns, and after Release only the local result is used.
  AddRef();
  HRESULT hr = page->Attach(&root_);
  Release();
  return hr;
}

// The root view is a member of this object, so handing it out adds a reference to the window.
HRESULT WindowObject::QueryOther(REFIID iid, void** out) {
  if (iid != IID_ISkinView) return NoInterface(out);
  *out = static_cast<ISkinView*>(&root_);
  AddRef();
  return S_OK;
}

void WindowObject::Shutdown() {
  // The native window goes first, because DestroyWindow sends messages while it runs and the page,
  // listeners and template are still in place to serve them.
  if (hwnd_) ::DestroyWindow(hwnd_);
  // A listener or page may itself hold a reference to this window; letting go of them here breaks
  // such a cycle.
  ForEachView(&root_, [](ViewObject* v) { v->listeners_.clear(); });
  page_.Reset();
  template_ref_.Reset();
  template_ = nullptr;
}

// A pointer on a top corner ("lt", "rt") pushes the content down. For a bottom corner the result
// is 0, and Layout reserves the band below instead.
int WindowObject::content_offset_y() const {
  if (!template_ || !template_->image()) return 0;
  const std::wstring& corner = template_->image()->corner;
  if (corner == L"lt" || corner == L"rt") return Engine::Get().theme().Scale(template_->def().pointer);
  return 0;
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
  const int offset = content_offset_y();
  // With a pointer of 10 at 96 DPI, corner "lb" gives offset 0 and a bottom band of 10, while "lt"
  // gives offset 10 and no band.
  const int bottom_band = template_ && template_->image() && offset == 0
                              ? Engine::Get().theme().Scale(template_->def().pointer)
                              : 0;
  RECT area = ToRECT(ContentArea(ToRect(client), offset, bottom_band));
  root_.rect_ = area;
  for (auto& child : root_.children_) LayoutView(child.get(), area);
  if (repaint_all) ::InvalidateRect(hwnd_, nullptr, TRUE);
}

// The area is the container's rectangle in window client coordinates, so rect_ comes out in the
// same coordinates at any depth and can be used directly for painting and for moving controls.
void WindowObject::LayoutView(ViewObject* v, const RECT& area) {
  Theme& theme = Engine::Get().theme();
  const Placement placement{v->x_, v->y_, v->w_, v->h_, v->right_, v->bottom_};
  v->rect_ = ToRECT(PlaceView(placement, ToRect(area), theme.dpi()));
  if (v->hwnd_) {
    RECT r = v->rect_;
    if (v->kind_ == ViewKind::kEdit) {
      // The box's frame is painted by the window; the text sits inside it.
      int pad = theme.Scale(8);
      TEXTMETRICW tm;
      {
        // The line height comes from the view's own font, so the text box follows the font role
        // and the DPI.
        ScopedGetDc dc(v->hwnd_);
        ScopedSelectObject select(dc.Get(), v->Font());
        ::GetTextMetricsW(dc.Get(), &tm);
      }
      int line = static_cast<int>(tm.tmHeight) + theme.Scale(4);
      r = ToRECT(EditTextRect(ToRect(r), pad, line));
    } else if (v->kind_ == ViewKind::kRichEdit) {
      // Leaves a thin rim uncovered for the frame, which the window paints.
      r = ToRECT(Inset(ToRect(r), theme.Scale(1)));
      // The move comes before EM_SETRECT because the formatting rectangle describes the client
      // area at its new size.
      MoveControl(v->hwnd_, r);
      RECT fmt = ToRECT(RichEditFormatRect(ToRect(r), theme.Scale(10), theme.Scale(8),
                                           ::GetSystemMetrics(SM_CXVSCROLL)));
      ::SendMessageW(v->hwnd_, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
      // Emptied so that the general move below is skipped; this control is already in place.
      r = {};
    }
    if (r.right > r.left || r.bottom > r.top) MoveControl(v->hwnd_, r);
  }
  // Children are placed within the full rectangle, not within the reduced one given to the native
  // control.
  for (auto& child : v->children_) LayoutView(child.get(), v->rect_);
}

void WindowObject::InvalidateView(ViewObject* view, bool now) {
  if (!hwnd_) return;
  // A view with a native control is repainted through it. The others are areas of the window
  // itself, and RDW_ALLCHILDREN includes the native controls lying on them.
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
  // The view lives inside this window, so the extra reference also keeps view->id_ readable if a
  // listener lets the window go. Results come back in the order the listeners were added.
  AddRef();
  for (auto& listener : listeners) results.push_back(listener->OnEvent(view->id_, code, param));
  Release();
  return results;
}

HRESULT WindowObject::Redecorate() {
  Dispatch(&root_, kSkinEventRedecorate, nullptr);
  return S_OK;
}

HRESULT WindowObject::SetTitle(SkinTextValue* title) {
  if (!title) return E_POINTER;
  title_ = TextOf(title);
  if (hwnd_) ::SetWindowTextW(hwnd_, title_.c_str());
  // Views bound to "title", such as a caption text, follow each change of the title.
  ForEachView(&root_, [this](ViewObject* v) {
    if (v->bind_ == L"title") v->SetTextValue(title_);
  });
  return S_OK;
}

HRESULT WindowObject::SetTemplate(IUnknown* template_object) {
  if (!template_object) return E_POINTER;
  // Asking for the engine's own interface id turns away other objects; the static_cast below
  // relies on that.
  ComPtr<ISkinTemplate> object = zem::win::As<ISkinTemplate>(template_object, kIidTemplateObject);
  if (!object) return E_INVALIDARG;
  template_ = static_cast<TemplateObject*>(object.Get());
  // template_ is a plain pointer to the same object, so this reference is what keeps it valid. The
  // two must change together.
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

// Takes pixels as they are, without DPI scaling, and fails until the native window exists.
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
  // Drawn from back to front: the background is already there, and each container is painted
  // before its children.
  for (auto& child : root_.children_) PaintDecor(dc, child.get());
  // The frame comes last so that panels reaching the edge do not cover it. The built-in colours
  // have no "frame", so the fallback applies unless skin.xml defines one.
  if (!template_) {
    // A hairline frame: the skin's windows have no system border.
    ::SetDCBrushColor(dc, theme.Color(L"frame", RGB(0xB8, 0xC2, 0xCE)));
    ::FrameRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
  }
}

void WindowObject::PaintBackdrop(HDC dc, HWND control, const RECT& fallback) {
  if (!hwnd_) return;
  RECT rc = fallback;
  // Without a control the fallback rectangle is used, which must be in window client coordinates.
  if (control) {
    ::GetWindowRect(control, &rc);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
  }
  // Shifts the origin so that the part of the window behind the control lands at 0,0: for a
  // control at 24,20 the window's point 24,20 is drawn there. Saving the context lets the caller
  // get its own origin and clipping back.
  int saved = ::SaveDC(dc);
  ::OffsetViewportOrgEx(dc, -rc.left, -rc.top, nullptr);
  ::IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
  Paint(dc);
  ::RestoreDC(dc, saved);
}

void WindowObject::PaintDecor(HDC dc, ViewObject* view) {
  // Returning here skips the whole subtree, so the children of a hidden panel need no check of
  // their own.
  if (view->hidden_) return;
  PaintDecoration(dc, view);
  for (auto& child : view->children_) PaintDecor(dc, child.get());
}

void WindowObject::PrintAll(HDC dc) {
  if (!hwnd_) return;
  Paint(dc);
  ForEachView(&root_, [this, dc](ViewObject* v) {
    // This walk does not stop at hidden containers, so testing hidden_ alone would print controls
    // inside a hidden panel.
    if (!v->hwnd_ || !v->EffectivelyVisible()) return;
    RECT rc;
    ::GetWindowRect(v->hwnd_, &rc);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
    // The shift runs opposite to the one in PaintBackdrop: the control draws from 0,0 and the
    // result lands at its place in the window.
    int saved = ::SaveDC(dc);
    ::OffsetViewportOrgEx(dc, rc.left, rc.top, nullptr);
    ::IntersectClipRect(dc, 0, 0, rc.right - rc.left, rc.bottom - rc.top);
    RECT local = {0, 0, rc.right - rc.left, rc.bottom - rc.top};
    if (HasCustomPaint(v->kind_)) {
      // Only the disabled state is passed on, so focus and pressed looks do not appear in the
      // printed image.
      PaintControl(dc, v, local, ::IsWindowEnabled(v->hwnd_) ? 0 : ODS_DISABLED);
    } else {
      ::SendMessageW(v->hwnd_, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                     PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    }
    ::RestoreDC(dc, saved);
  });
}

}  // namespace zem::skin
