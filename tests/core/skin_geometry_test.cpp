// The skin windows' pure geometry: scaling, view placement, centring and
// the rectangles of edit boxes.
#include "skin_engine/geometry.h"

#include <gtest/gtest.h>

namespace zem::skin {
namespace {

TEST(SkinGeometryTest, ScalesLikeMulDivRoundingHalvesAwayFromZero) {
  struct Case {
    int value, dpi, expected;
  } cases[] = {
      {10, 96, 10},   {10, 120, 13},  // 12.5 rounds up
      {-10, 120, -13},                // and away from zero below it
      {7, 144, 11},   {1, 72, 1},     // 0.75
      {1, 47, 0},     {0, 192, 0},    {520, 192, 1040},
      {-3, 96, -3},   {1000000, 288, 3000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleToDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
  }
}

TEST(SkinGeometryTest, PlacesViewsFromTheirLayoutAttributes) {
  const Rect area{10, 20, 530, 360};  // 520 x 340 at (10, 20)
  struct Case {
    const char* what;
    Placement placement;
    int dpi;
    Rect expected;
  } cases[] = {
      {"plain", {24, 20, 472, 20}, 96, {34, 40, 506, 60}},
      {"scaled", {24, 20, 472, 20}, 120, {40, 45, 630, 70}},
      {"from the right edge", {-16, 8, 100, 30}, 96, {414, 28, 514, 58}},
      {"from the bottom edge", {16, -12, 100, 30}, 96, {26, 318, 126, 348}},
      {"stretched to the right", {24, 0, 0, 10, 24, kUnset}, 96, {34, 20, 506, 30}},
      {"stretched to the bottom", {0, 44, 520, 0, kUnset, 0}, 96, {10, 64, 530, 360}},
      {"stretched past the edge is empty", {500, 0, 0, 10, 40, kUnset}, 96, {510, 20, 510, 30}},
      {"negative size is empty", {0, 0, -5, -5}, 96, {10, 20, 10, 20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceView(c.placement, area, c.dpi), c.expected) << c.what;
  }
}

TEST(SkinGeometryTest, CentresBoxesAndFindsTheContentArea) {
  EXPECT_EQ(CenterIn({0, 0, 1024, 768}, 520, 340), (Point{252, 214}));
  EXPECT_EQ(CenterIn({100, 50, 300, 250}, 100, 60), (Point{150, 120}));
  EXPECT_EQ(CenterIn({0, 0, 100, 100}, 300, 300), (Point{-100, -100}));  // larger than the work area

  const Rect client{0, 0, 200, 120};
  EXPECT_EQ(ContentArea(client, 0, 0), client);
  EXPECT_EQ(ContentArea(client, 12, 0), (Rect{0, 12, 200, 120}));  // pointer at the top
  EXPECT_EQ(ContentArea(client, 0, 12), (Rect{0, 0, 200, 108}));  // pointer at the bottom
}

TEST(SkinGeometryTest, DragBandCoversTheTopRowsOnly) {
  struct Case {
    int y, band;
    bool inside;
  } cases[] = {{0, 44, true}, {43, 44, true}, {44, 44, false}, {-1, 44, false}, {0, 0, false}, {5, -3, false}};
  for (const Case& c : cases) EXPECT_EQ(InDragBand(c.y, c.band), c.inside) << c.y << " in " << c.band;
}

TEST(SkinGeometryTest, EditBoxTextRectangles) {
  // A 30-pixel box holding an 18-pixel line: centred, padded left and right.
  EXPECT_EQ(EditTextRect({10, 100, 210, 130}, 8, 18), (Rect{18, 106, 202, 124}));
  // A line taller than the box still starts one pixel below its top.
  EXPECT_EQ(EditTextRect({0, 0, 100, 10}, 8, 18), (Rect{8, 1, 92, 19}));
  EXPECT_EQ(Inset({10, 10, 110, 60}, 1), (Rect{11, 11, 109, 59}));
  // Rich edit: in the box's own coordinates, clear of the scroll bar.
  EXPECT_EQ(RichEditFormatRect({11, 11, 411, 211}, 10, 8, 17), (Rect{10, 8, 373, 192}));
}

}  // namespace
}  // namespace zem::skin
