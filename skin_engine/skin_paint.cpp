// The skin's look: controls, panels, pictures and template frames.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "base/win/scoped_gdi.h"
#include "skin_engine/skin_window.h"

namespace zem::skin {
namespace {

using zem::win::ScopedGdiObject;
using zem::win::ScopedMemoryDc;
using zem::win::ScopedSelectObject;

// The DC brush is a stock object, so nobody has to delete it. Its colour belongs to the DC,
// however: the next call on the same DC recolours it, so use the result at once and never hold
// two.
HBRUSH DcBrush(HDC dc, COLORREF color) {
  ::SetDCBrushColor(dc, color);
  return static_cast<HBRUSH>(::GetStockObject(DC_BRUSH));
}

// Translates the layout's alignment words into DrawText flags. DT_NOPREFIX keeps an ampersand in
// the text visible instead of underlining the next letter.
UINT TextFlags(const ViewObject* v, bool single_line_default) {
  UINT flags = DT_NOPREFIX;
  if (v->align_ == L"center") flags |= DT_CENTER;
  else if (v->align_ == L"right") flags |= DT_RIGHT;
  // DrawText honours vertical alignment only for a single line, so wrapped text starts at the top
  // and valign has no effect on it. DT_EDITCONTROL leaves out a last line that would be only
  // partly visible.
  if (v->wrap_) {
    flags |= DT_WORDBREAK | DT_EDITCONTROL;
    if (v->ellipsis_ == L"end") flags |= DT_END_ELLIPSIS;
  } else {
    flags |= DT_SINGLELINE;
    if (v->valign_ == L"top") flags |= DT_TOP;
    else if (v->valign_ == L"bottom") flags |= DT_BOTTOM;
    else flags |= DT_VCENTER;
    if (v->ellipsis_ == L"path") flags |= DT_PATH_ELLIPSIS;
    else if (v->ellipsis_ == L"end") flags |= DT_END_ELLIPSIS;
  }
  return flags;
}

void DrawTextIn(HDC dc, const ViewObject* v, RECT rc, HFONT font, COLORREF color, UINT flags) {
  ScopedSelectObject select(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, color);
  std::wstring text = v->text_;
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, flags);
}

// LineTo does not draw its end point, so each stroke is aimed one pixel further. With centre 50
// and size 10, h is 5 and the strokes cover 45 to 55.
void DrawCross(HDC dc, const RECT& rc, COLORREF color, int size, int width) {
  int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2, h = size / 2;
  ScopedGdiObject pen(::CreatePen(PS_SOLID, width, color));
  ScopedSelectObject select(dc, pen.Get());
  ::MoveToEx(dc, cx - h, cy - h, nullptr);
  ::LineTo(dc, cx + h + 1, cy + h + 1);
  ::MoveToEx(dc, cx + h, cy - h, nullptr);
  ::LineTo(dc, cx - h - 1, cy + h + 1);
}

// DrawFocusRect draws its dots by XOR using the DC's text and background colours. They are set to
// black and white first, because the text drawing before it leaves its own colour in the DC.
void DrawFocus(HDC dc, RECT rc, int inset) {
  ::InflateRect(&rc, -inset, -inset);
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetBkColor(dc, RGB(255, 255, 255));
  ::DrawFocusRect(dc, &rc);
}

}  // namespace

void FillRound(HDC dc, const RECT& rect, int radius, COLORREF fill, COLORREF border, bool has_border) {
  // Without a border the pen takes the fill colour, so the outline blends into the body and the
  // shape keeps the same size either way.
  ScopedGdiObject pen(::CreatePen(PS_SOLID, 1, has_border ? border : fill));
  // The selectors are declared after the pen and so are destroyed before it. GDI cannot delete a
  // pen that is still selected into a DC.
  ScopedSelectObject select_pen(dc, pen.Get());
  ScopedSelectObject select_brush(dc, DcBrush(dc, fill));
  // RoundRect wants the width and height of the corner ellipse, hence twice the radius.
  if (radius > 0) {
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, radius * 2, radius * 2);
  } else {
    ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
  }
}

namespace {

// How a control is drawn this time: from the owner-draw state.
struct ControlLook {
  // The colour behind the control; a ghost button uses it as its own body.
  COLORREF background = 0;
  bool disabled = false;
  bool pressed = false;
  bool focus = false;
};

void PaintText(HDC dc, ViewObject* v, const RECT& rc, const ControlLook&) {
  Theme& theme = Engine::Get().theme();
  COLORREF color = theme.Color(v->color_.empty() ? L"text" : v->color_, RGB(0, 0, 0));
  DrawTextIn(dc, v, rc, v->Font(), color, TextFlags(v, true));
}

void PaintLink(HDC dc, ViewObject* v, const RECT& rc, const ControlLook& look) {
  Theme& theme = Engine::Get().theme();
  COLORREF color = look.disabled ? theme.Color(L"muted", RGB(128, 128, 128))
                                 : theme.Color(v->color_.empty() ? L"accent" : v->color_, RGB(0, 0, 255));
  FontRole role = v->font_ == L"small" ? FontRole::kSmall : FontRole::kBody;
  // A pressed link loses its underline, which is its only press feedback.
  DrawTextIn(dc, v, rc, look.pressed ? theme.Font(role) : theme.UnderlinedFont(role), color, TextFlags(v, true));
  if (look.focus) DrawFocus(dc, rc, 0);
}

// The close and minimise buttons of a caption: a glyph, no body.
void PaintCaptionButton(HDC dc, ViewObject* v, const RECT& rc, const ControlLook& look) {
  Theme& theme = Engine::Get().theme();
  const std::wstring& style = v->style_;
  COLORREF fg = theme.Color(v->color_.empty() ? L"on_accent" : v->color_, RGB(255, 255, 255));
  int size = theme.Scale(10);
  RECT glyph = rc;
  if (look.pressed) ::OffsetRect(&glyph, 1, 1);
  if (style == L"close") {
    DrawCross(dc, glyph, fg, size, std::max(1, theme.Scale(1)));
  } else {
    // The bar sits in the middle of the button. FillRect leaves out the right edge, so with centre
    // 50 and size 10 the extra pixel makes it cover 45 to 55, the same span as the cross.
    RECT bar = {(glyph.left + glyph.right) / 2 - size / 2, (glyph.top + glyph.bottom) / 2,
                (glyph.left + glyph.right) / 2 + size / 2 + 1,
                (glyph.top + glyph.bottom) / 2 + std::max(1, theme.Scale(1))};
    ::FillRect(dc, &bar, DcBrush(dc, fg));
  }
  if (look.focus) DrawFocus(dc, rc, 2);
}

void PaintButton(HDC dc, ViewObject* v, const RECT& rc, const ControlLook& look) {
  Theme& theme = Engine::Get().theme();
  const std::wstring& style = v->style_;
  if (style == L"close" || style == L"minimize") {
    PaintCaptionButton(dc, v, rc, look);
    return;
  }
  // A radius of zero, also the value when the layout gives none, means the default of 4, so the
  // attribute cannot ask for square corners.
  int radius = theme.Scale(v->radius_ > 0 ? v->radius_ : 4);
  COLORREF fill, border, fg;
  bool has_border = false;
  if (style == L"secondary") {
    fill = look.pressed ? theme.Color(L"surface", RGB(240, 240, 240)) : theme.Color(L"window", RGB(255, 255, 255));
    border = theme.Color(L"border", RGB(200, 200, 200));
    fg = look.disabled ? theme.Color(L"disabled", RGB(190, 190, 190)) : theme.Color(L"text", RGB(0, 0, 0));
    has_border = true;
  } else if (style == L"ghost") {
    // Until pressed, a ghost button is filled with the colour behind it, so only its caption
    // stands out.
    fill = look.pressed ? theme.Color(L"accent_light", RGB(230, 240, 255)) : look.background;
    border = fill;
    fg = look.disabled ? theme.Color(L"disabled", RGB(190, 190, 190)) : theme.Color(L"accent", RGB(0, 0, 255));
  } else {  // primary
    // Disabled is tested before pressed and therefore wins when both are set.
    fill = look.disabled ? theme.Color(L"disabled", RGB(190, 190, 190))
           : look.pressed ? theme.Color(L"accent_dark", RGB(0, 0, 160)) : theme.Color(L"accent", RGB(0, 0, 255));
    border = fill;
    fg = theme.Color(L"on_accent", RGB(255, 255, 255));
  }
  RECT body = rc;
  FillRound(dc, body, radius, fill, border, has_border);
  UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  RECT text_rc = rc;
  ::InflateRect(&text_rc, -theme.Scale(8), 0);
  {
    ScopedSelectObject select(dc, v->Font());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, fg);
    ::DrawTextW(dc, v->text_.c_str(), static_cast<int>(v->text_.size()), &text_rc, flags);
  }
  if (look.focus) DrawFocus(dc, rc, theme.Scale(3));
}

void PaintCheck(HDC dc, ViewObject* v, const RECT& rc, const ControlLook& look) {
  Theme& theme = Engine::Get().theme();
  bool ticked = (v->GetState() & kSkinStateTicked) != 0;
  int box = theme.Scale(14);
  RECT b = {rc.left + 1, (rc.top + rc.bottom - box) / 2, rc.left + 1 + box, (rc.top + rc.bottom - box) / 2 + box};
  COLORREF accent = look.disabled ? theme.Color(L"disabled", RGB(190, 190, 190)) : theme.Color(L"accent", RGB(0, 0, 255));
  if (ticked) {
    FillRound(dc, b, theme.Scale(2), accent, accent, true);
    ScopedGdiObject pen(
        ::CreatePen(PS_SOLID, std::max(2, theme.Scale(2)), theme.Color(L"on_accent", RGB(255, 255, 255))));
    ScopedSelectObject select(dc, pen.Get());
    // The tick is laid out in fourteenths of the box: at size 14 its points are (3,7), (6,10) and
    // (11,4), at size 28 they are doubled. Multiplying before dividing keeps the integer
    // arithmetic from rounding to zero.
    POINT pts[3] = {{b.left + box * 3 / 14, b.top + box * 7 / 14},
                    {b.left + box * 6 / 14, b.top + box * 10 / 14},
                    {b.left + box * 11 / 14, b.top + box * 4 / 14}};
    ::Polyline(dc, pts, 3);
  } else {
    FillRound(dc, b, theme.Scale(2), theme.Color(L"window", RGB(255, 255, 255)),
              look.disabled ? theme.Color(L"disabled", RGB(190, 190, 190)) : theme.Color(L"border_strong", RGB(0x9A, 0xA5, 0xB4)),
              true);
  }
  RECT t = rc;
  t.left = b.right + theme.Scale(8);
  COLORREF color = look.disabled ? theme.Color(L"muted", RGB(128, 128, 128))
                                 : theme.Color(v->color_.empty() ? L"text" : v->color_, RGB(0, 0, 0));
  DrawTextIn(dc, v, t, v->Font(), color, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The focus frame surrounds the caption, not the box. Its width follows the measured text and is
  // cut off at the control's right edge.
  if (look.focus) {
    SIZE ext;
    v->Measure(0, &ext);
    RECT f = {t.left - 2, t.top + 1, std::min<LONG>(t.left + ext.cx - theme.Scale(24) + 2, t.right), t.bottom - 1};
    DrawFocus(dc, f, 0);
  }
}

void PaintProgress(HDC dc, ViewObject* v, const RECT& rc, const ControlLook& look) {
  Theme& theme = Engine::Get().theme();
  // Half the height as radius gives the track fully round ends.
  int radius = (rc.bottom - rc.top) / 2;
  FillRound(dc, rc, radius, theme.Color(L"track", RGB(230, 230, 230)), 0, false);
  int pos = v->GetPosition();
  // When a native progress control exists, its position replaces the one stored in the view.
  if (v->hwnd_) pos = static_cast<int>(::SendMessageW(v->hwnd_, PBM_GETPOS, 0, 0));
  // The position is a percentage, clamped so that a value out of range cannot overrun the track:
  // 35 on a track 200 wide gives 70.
  int width = (rc.right - rc.left) * std::clamp(pos, 0, 100) / 100;
  if (width > 0) {
    // The bar is at least as wide as its two round ends. On a track of 200 by 20, 3 percent would
    // be 6 pixels and is widened to 20; a width of zero draws no bar.
    RECT bar = {rc.left, rc.top, rc.left + std::max(width, radius * 2), rc.bottom};
    COLORREF accent = theme.Color(L"accent", RGB(0, 0, 255));
    FillRound(dc, bar, radius, accent, accent, false);
  }
}

}  // namespace

// Draws one control from its owner-draw state bits. The order matters: plain background, then the
// window's backdrop behind the control, then the control itself, since each step paints over the
// one before.
void PaintControl(HDC dc, ViewObject* v, const RECT& rc, UINT state) {
  ControlLook look;
  look.background = v->Background();
  look.disabled = (state & ODS_DISABLED) != 0;
  look.pressed = (state & ODS_SELECTED) != 0;
  // Windows sets ODS_NOFOCUSRECT while keyboard cues are hidden, so a control can have the focus
  // without showing a frame.
  look.focus = (state & ODS_FOCUS) != 0 && !(state & ODS_NOFOCUSRECT);
  // Controls are transparent: what lies behind them shows through.
  ::FillRect(dc, &rc, DcBrush(dc, look.background));
  if (v->hwnd_) v->window_->PaintBackdrop(dc, v->hwnd_, rc);
  switch (v->kind_) {
    case ViewKind::kText: PaintText(dc, v, rc, look); break;
    case ViewKind::kLink: PaintLink(dc, v, rc, look); break;
    case ViewKind::kButton: PaintButton(dc, v, rc, look); break;
    case ViewKind::kCheck: PaintCheck(dc, v, rc, look); break;
    case ViewKind::kProgress: PaintProgress(dc, v, rc, look); break;
    default: break;
  }
}

// Draws the parts that lie on the window's own surface, placed by rect_: panels, lines, pictures
// and the frames around edit boxes. Kinds drawn by PaintControl fall through to the default and
// leave nothing here.
void PaintDecoration(HDC dc, ViewObject* v) {
  Theme& theme = Engine::Get().theme();
  switch (v->kind_) {
    case ViewKind::kPanel:
      // A panel with neither fill nor border only groups its children and paints nothing. With a
      // border alone, its inside takes the background colour.
      if (!v->fill_.empty() || !v->border_.empty()) {
        COLORREF fill = v->fill_.empty() ? v->Background() : theme.Color(v->fill_, RGB(255, 255, 255));
        COLORREF border = theme.Color(v->border_, fill);
        FillRound(dc, v->rect_, theme.Scale(v->radius_), fill, border, !v->border_.empty());
      }
      break;
    case ViewKind::kLine:
      ::FillRect(dc, &v->rect_, DcBrush(dc, theme.Color(v->fill_.empty() ? L"border" : v->fill_, RGB(200, 200, 200))));
      break;
    case ViewKind::kImage: {
      HBITMAP bitmap = theme.Bitmap(v->image_);
      if (!bitmap) break;
      BITMAP info;
      ::GetObjectW(bitmap, sizeof(info), &info);
      ScopedMemoryDc mem(::CreateCompatibleDC(dc));
      ScopedSelectObject select(mem.Get(), bitmap);
      int w = v->rect_.right - v->rect_.left, h = v->rect_.bottom - v->rect_.top;
      // A view without a width or height shows the picture at its own size, scaled by the theme.
      // Each dimension falls back separately, so giving only one does not keep the proportions.
      if (w <= 0) w = theme.Scale(info.bmWidth);
      if (h <= 0) h = theme.Scale(info.bmHeight);
      ::SetStretchBltMode(dc, HALFTONE);
      ::SetBrushOrgEx(dc, 0, 0, nullptr);
      ::StretchBlt(dc, v->rect_.left, v->rect_.top, w, h, mem.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
      break;
    }
    case ViewKind::kEdit:
    case ViewKind::kRichEdit: {
      COLORREF fill = theme.Color(v->fill_.empty() ? L"window" : v->fill_, RGB(255, 255, 255));
      COLORREF border = theme.Color(v->border_.empty() ? L"border" : v->border_, RGB(200, 200, 200));
      // The accent border depends on the focus at paint time, so the frame has to be repainted
      // whenever the focus moves.
      if (v->hwnd_ && ::GetFocus() == v->hwnd_) border = theme.Color(L"accent", border);
      FillRound(dc, v->rect_, theme.Scale(v->kind_ == ViewKind::kEdit ? 4 : 2), fill, border, true);
      break;
    }
    default:
      break;
  }
}

namespace {

// The pointer triangle of a template: tip, base corners.
bool PointerGeometry(const RECT& client, const TemplateObject* object, POINT tri[3], RECT* body) {
  *body = client;
  const TemplateImage* image = object->image();
  // Without a chosen image there is no pointer: the body is the whole client area and the triangle
  // stays unset, so callers must check the result before reading it.
  if (!image) return false;
  Theme& theme = Engine::Get().theme();
  // The band is both the height of the pointer and half the width of its base.
  int band = theme.Scale(object->def().pointer);
  int inset = theme.Scale(object->def().pointer_inset);
  bool top = image->corner == L"lt" || image->corner == L"rt";
  bool left = image->corner == L"lt" || image->corner == L"lb";
  int tip_x = left ? client.left + inset : client.right - inset;
  // The body gives up a band for the pointer, whose base reaches one pixel into it so that the two
  // join. For a client of 200 by 100, band 10, inset 30 and corner "lt", the body starts at y 10,
  // the tip is (30,0) and the base runs from (20,11) to (40,11).
  if (top) {
    body->top += band;
    tri[0] = {tip_x, client.top};
    tri[1] = {tip_x - band, client.top + band + 1};
    tri[2] = {tip_x + band, client.top + band + 1};
  } else {
    // Mirrored for the bottom: with the same numbers the body ends at 90, the tip is at y 100 and
    // the base at 89.
    body->bottom -= band;
    tri[0] = {tip_x, client.bottom};
    tri[1] = {tip_x - band, client.bottom - band - 1};
    tri[2] = {tip_x + band, client.bottom - band - 1};
  }
  return true;
}

}  // namespace

// Builds the window shape as the union of rounded body and pointer, using the same geometry as
// PaintTemplateFrame so that outline and drawing match. The caller owns the region; it is null if
// it could not be created.
HRGN TemplateRegion(const RECT& client, const TemplateObject* object) {
  RECT body;
  POINT tri[3];
  bool has_pointer = PointerGeometry(client, object, tri, &body);
  int r = Engine::Get().theme().Scale(object->def().radius) * 2;
  // A round rectangle region leaves out its right and bottom edges, hence the extra pixel. The
  // corner arguments are diameters, so the radius was doubled.
  HRGN region = ::CreateRoundRectRgn(body.left, body.top, body.right + 1, body.bottom + 1, r, r);
  if (region && has_pointer) {
    ScopedGdiObject pointer(::CreatePolygonRgn(tri, 3, WINDING));
    ::CombineRgn(region, region, static_cast<HRGN>(pointer.Get()), RGN_OR);
  }
  return region;
}

void PaintTemplateFrame(HDC dc, const RECT& client, const TemplateObject* object) {
  const TemplateDef& def = object->def();
  Theme& theme = Engine::Get().theme();
  ::FillRect(dc, &client, DcBrush(dc, def.fill));
  RECT body;
  POINT tri[3];
  bool has_pointer = PointerGeometry(client, object, tri, &body);
  int r = theme.Scale(def.radius) * 2;
  ScopedGdiObject outline(::CreateRoundRectRgn(body.left, body.top, body.right, body.bottom, r, r));
  ::FrameRgn(dc, static_cast<HRGN>(outline.Get()), DcBrush(dc, def.border), 1, 1);
  if (!has_pointer) return;
  // The corner picture: the pointer drawn over the frame's edge, magenta
  // (#FF00FF) is transparent.
  HBITMAP bitmap = theme.Bitmap(object->image()->file);
  int band = theme.Scale(def.pointer);
  // The picture covers the triangle exactly: it starts one band left of the tip and is two bands
  // plus one pixel wide.
  int left = tri[0].x - band;
  // The tip lies on the client edge it points to, so its y alone tells top from bottom.
  bool top = tri[0].y == client.top;
  int y = top ? client.top : client.bottom - band - 1;
  if (bitmap) {
    BITMAP info;
    ::GetObjectW(bitmap, sizeof(info), &info);
    ScopedMemoryDc mem(::CreateCompatibleDC(dc));
    ScopedSelectObject select(mem.Get(), bitmap);
    ::TransparentBlt(dc, left, y, band * 2 + 1, band + 1, mem.Get(), 0, 0, info.bmWidth, info.bmHeight,
                     RGB(255, 0, 255));
  } else {
    // Without a picture, only the two slanted sides are drawn, from one base corner over the tip
    // to the other.
    ScopedGdiObject pen(::CreatePen(PS_SOLID, 1, def.border));
    ScopedSelectObject select(dc, pen.Get());
    ::MoveToEx(dc, tri[1].x, tri[1].y, nullptr);
    ::LineTo(dc, tri[0].x, tri[0].y);
    ::LineTo(dc, tri[2].x, tri[2].y);
  }
}

}  // namespace zem::skin
