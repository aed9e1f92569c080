// Where the input-error balloon goes on the screen, and which of its four
// corner pictures carries the pointer.
//
// The balloon points at a screen point (x, y). Its box starts with its
// left-top corner at the point, as wide as the message text or the title
// plus 36 (whichever is wider) plus 10, and as high as both texts plus 40.
// Then, in this order:
//   - the box fits the screen vertically (top >= 0, bottom <= screen
//     height): pointer at the left top, box moved 20 to the left; done.
//     There is no check against the right edge in this case.
//   - the box runs off the bottom: it moves above the point (its bottom at
//     the old top); off the right edge it ends 20 right of its old left
//     with the pointer at the right bottom, otherwise it moves 20 to the
//     left with the pointer at the left bottom.
//   - then, when the top (as it now stands) is above the screen: off the
//     right edge it ends 20 right of its current left with the pointer at
//     the right top, otherwise it moves 20 to the left with the pointer at
//     the left top. The last corner chosen wins.
//
// Portable: pure arithmetic, no window system.
#pragma once

#include "base/geometry.h"

namespace zem::ui {

enum class BalloonCorner { kLeftTop, kLeftBottom, kRightTop, kRightBottom };

// The balloon's box on the screen (base/geometry.h).
using BalloonBox = ::zem::Rect;

// The measured texts: the message wrapped at its control's width, the
// title on one line (its height is that of the title control).
struct BalloonTextExtents {
  int message_width = 0;
  int message_height = 0;
  int title_width = 0;
  int title_height = 0;
};

struct BalloonPlacement {
  BalloonBox box;
  BalloonCorner corner = BalloonCorner::kLeftTop;
};

// The box and corner for a balloon pointing at (x, y) on a screen of
// |screen_width| x |screen_height| pixels.
BalloonPlacement PlaceBalloon(int x, int y, const BalloonTextExtents& texts, int screen_width,
                              int screen_height);

// The skin picture of |corner|: "tooltip_lt_bg.bmp", "tooltip_lb_bg.bmp",
// "tooltip_rt_bg.bmp" or "tooltip_rb_bg.bmp".
const char16_t* BalloonCornerImage(BalloonCorner corner);

}  // namespace zem::ui
