// Pure geometry of skin windows: placing views from their layout
// attributes, scaling layout units to the screen, and the rectangles the
// window procedure and the native controls use. No Win32 here: these
// functions are built and tested on every platform.
#pragma once

#include <climits>

#include "base/geometry.h"

namespace zem::skin {

// The shared rectangle and point (base/geometry.h).
using Rect = ::zem::Rect;
using Point = ::zem::Point;

// "Not given" for a layout's right/bottom attribute.
inline constexpr int kUnset = INT_MIN;

// Layout units (96-DPI pixels) to pixels at |dpi|, rounded to the nearest
// pixel, halves away from zero (as MulDiv(value, dpi, 96)).
int ScaleToDpi(int value, int dpi);

// A view's position attributes, in layout units, relative to its container:
// a negative x (y) counts from the container's right (bottom) edge; a given
// right (bottom) stretches the view to that distance from the edge instead
// of using w (h).
struct Placement {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int right = kUnset;
  int bottom = kUnset;
};

// The view's rectangle in pixels inside |area| (the container's rectangle,
// in pixels) at |dpi|. A negative size becomes empty.
Rect PlaceView(const Placement& placement, const Rect& area, int dpi);

// The top-left corner that centres a |width| x |height| box in |outer|.
Point CenterIn(const Rect& outer, int width, int height);

// The area left for the views: |client| without a band of |top| pixels at
// the top and |bottom| pixels at the bottom (a template's pointer).
Rect ContentArea(const Rect& client, int top, int bottom);

// Whether a point |client_y| pixels below the top of the client area lies
// in the drag band (the band moves the window like a caption); a band of
// zero pixels or less is none.
bool InDragBand(int client_y, int band_pixels);

// |rect| shrunk by |d| pixels on every side.
Rect Inset(const Rect& rect, int d);

// A one-line edit box: the text line, |line_height| high, centred
// vertically in |box| (at least one pixel from its top), |pad| pixels in
// from the left and right (the box's frame is painted by the window).
Rect EditTextRect(const Rect& box, int pad, int line_height);

// A multi-line rich-edit box of |box| (its own coordinates): the text
// rectangle, |left| and |top| pixels in, clear of a vertical scroll bar
// |scrollbar_width| wide.
Rect RichEditFormatRect(const Rect& box, int left, int top, int scrollbar_width);

}  // namespace zem::skin
