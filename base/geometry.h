// The plain geometry every layer shares: a rectangle and a point in pixels.
// Portable.
#pragma once

namespace zem {

// A rectangle in pixels, right and bottom exclusive (the layout of RECT).
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

}  // namespace zem
