/*
 * Turns layout attributes into pixel positions. PlaceView does the main work: it scales the
 * attributes with ScaleToDpi and then anchors the result inside the container. The other functions
 * take sizes that are already in pixels.
 */
#include "skin_engine/geometry.h"

#include <algorithm>
#include <cstdint>

namespace zem::skin {

int ScaleToDpi(int value, int dpi) {
  // Multiplied in 64 bits, since value times dpi can exceed an int. At 144 dpi, 5 gives 720 + 48 =
  // 768, / 96 = 8, and -5 gives -8.
  const int64_t product = static_cast<int64_t>(value) * dpi;
  const int64_t half = 96 / 2;
  return static_cast<int>((product >= 0 ? product + half : product - half) / 96);
}

Rect PlaceView(const Placement& p, const Rect& area, int dpi) {
  const int aw = area.width();
  const int ah = area.height();
  int x = ScaleToDpi(p.x, dpi);
  int y = ScaleToDpi(p.y, dpi);
  const int w = p.right != kUnset ? aw - x - ScaleToDpi(p.right, dpi) : ScaleToDpi(p.w, dpi);
  const int h = p.bottom != kUnset ? ah - y - ScaleToDpi(p.bottom, dpi) : ScaleToDpi(p.h, dpi);
  // Needs the final w. With aw 400, x -10 and w 100 the left edge is 290, so the right edge lies
  // 10 pixels inside the container's.
  if (p.x < 0) x = aw + x - w;
  if (p.y < 0) y = ah + y - h;
  return {area.left + x, area.top + y, area.left + x + std::max(w, 0), area.top + y + std::max(h, 0)};
}

Point CenterIn(const Rect& outer, int width, int height) {
  return {outer.left + (outer.width() - width) / 2, outer.top + (outer.height() - height) / 2};
}

Rect ContentArea(const Rect& client, int top, int bottom) {
  return {client.left, client.top + top, client.right, client.bottom - bottom};
}

bool InDragBand(int client_y, int band_pixels) {
  return band_pixels > 0 && client_y >= 0 && client_y < band_pixels;
}

Rect Inset(const Rect& rect, int d) { return {rect.left + d, rect.top + d, rect.right - d, rect.bottom - d}; }

Rect EditTextRect(const Rect& box, int pad, int line_height) {
  const int top = box.top + std::max(1, (box.height() - line_height) / 2);
  return {box.left + pad, top, box.right - pad, top + line_height};
}

Rect RichEditFormatRect(const Rect& box, int left, int top, int scrollbar_width) {
  return {left, top, box.width() - left - scrollbar_width, box.height() - top};
}

}  // namespace zem::skin
