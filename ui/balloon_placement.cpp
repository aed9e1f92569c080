/*
 * Works out the balloon's rectangle and pointer corner by integer arithmetic and maps the corner
 * to a picture name. The box is edited in place, so each step tests and moves what the step before
 * it left.
 */
#include "ui/balloon_placement.h"

#include <algorithm>

namespace zem::ui {
namespace {

constexpr int kPointerShift = 20;

void ShiftLeft(BalloonBox* box) {
  box->left -= kPointerShift;
  box->right -= kPointerShift;
}

// Right edge 20 right of the current left, same width.
void EndRightOfLeft(BalloonBox* box) {
  // The width is read before either edge moves; left 780 with width 226 becomes 574 to 800.
  int width = box->width();
  box->right = box->left + kPointerShift;
  box->left = box->right - width;
}

}  // namespace

BalloonPlacement PlaceBalloon(int x, int y, const BalloonTextExtents& texts, int screen_width,
                              int screen_height) {
  BalloonPlacement placement;
  BalloonBox& box = placement.box;
  box.left = x;
  box.top = y;
  // A message 200 wide and a title 180 wide give max(200, 216) + 10 = 226.
  box.right = x + std::max(texts.message_width, texts.title_width + 36) + 10;
  box.bottom = y + texts.title_height + texts.message_height + 40;

  if (box.top >= 0 && box.bottom <= screen_height) {
    placement.corner = BalloonCorner::kLeftTop;
    ShiftLeft(&box);
    return placement;
  }
  if (box.bottom > screen_height) {
    // The height is saved before bottom is overwritten: on a screen 600 high, a box from 590 to
    // 690 becomes 490 to 590.
    int height = box.height();
    box.bottom = box.top;
    box.top -= height;
    if (box.right > screen_width) {
      placement.corner = BalloonCorner::kRightBottom;
      EndRightOfLeft(&box);
    } else {
      placement.corner = BalloonCorner::kLeftBottom;
      ShiftLeft(&box);
    }
  }
  // Not an else: this catches a point above the screen as well as a box just moved up, and changes
  // only the horizontal edges.
  if (box.top < 0) {
    if (box.right > screen_width) {
      placement.corner = BalloonCorner::kRightTop;
      EndRightOfLeft(&box);
    } else {
      placement.corner = BalloonCorner::kLeftTop;
      ShiftLeft(&box);
    }
  }
  return placement;
}

const char16_t* BalloonCornerImage(BalloonCorner corner) {
  switch (corner) {
    case BalloonCorner::kLeftTop: return u"tooltip_lt_bg.bmp";
    case BalloonCorner::kLeftBottom: return u"tooltip_lb_bg.bmp";
    case BalloonCorner::kRightTop: return u"tooltip_rt_bg.bmp";
    case BalloonCorner::kRightBottom: return u"tooltip_rb_bg.bmp";
  }
  return u"tooltip_lt_bg.bmp";
}

}  // namespace zem::ui
