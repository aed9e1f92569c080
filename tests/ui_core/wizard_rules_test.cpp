// The wizard's pure rules: where the error balloon goes (box and pointer
// corner), how the folder box text becomes the install folder, and the
// free-space threshold.
#include <gtest/gtest.h>

#include <string>

#include "ui/balloon_placement.h"
#include "ui/install_folder_rules.h"

namespace zem::ui {
namespace {

// Checks two sets of pure functions with fixed inputs and exact expected results, so no window,
// disk or real screen is involved. The balloon tests pass a point, text extents and a screen size,
// and compare the corner and box that come back. The folder and free-space tests feed in typed
// text and byte counts. The tests share no state and can run in any order.
std::string Narrow(const std::u16string& text) {  // for failure messages only
  std::string out;
  // Works per UTF-16 unit, so a character outside the BMP prints as two question marks.
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Texts of 200 x 40 (message) and 60 x 20 (title): the box is
// max(200, 60 + 36) + 10 = 210 wide and 20 + 40 + 40 = 100 high.
TEST(BalloonPlacement, CornerAndBoxForEachPlacementRule) {
  // Order is message width and height, then title width and height; the box sizes checked in the
  // loop hold only for these numbers.
  const BalloonTextExtents texts = {200, 40, 60, 20};
  struct Case {
    const char* what;
    int x, y, screen_w, screen_h;
    BalloonCorner corner;
    BalloonBox box;
  } cases[] = {
      {"fits below", 100, 300, 1024, 768, BalloonCorner::kLeftTop, {80, 300, 290, 400}},
      {"fits below at the bottom edge exactly", 100, 668, 1024, 768, BalloonCorner::kLeftTop, {80, 668, 290, 768}},
      {"near the right edge: no right-edge check below", 950, 300, 1024, 768, BalloonCorner::kLeftTop,
       {930, 300, 1140, 400}},
      {"off the bottom: above the point", 100, 700, 1024, 768, BalloonCorner::kLeftBottom, {80, 600, 290, 700}},
      {"above and off the right edge", 950, 700, 1024, 768, BalloonCorner::kRightBottom, {760, 600, 970, 700}},
      {"fits neither below nor above: above, top corner", 100, 80, 1024, 150, BalloonCorner::kLeftTop,
       {60, -20, 270, 80}},
      {"fits neither, off the right edge twice", 1010, 80, 1024, 150, BalloonCorner::kRightTop,
       {630, -20, 840, 80}},
      {"point above the screen, off the right edge", 950, -10, 1024, 768, BalloonCorner::kRightTop,
       {760, -10, 970, 90}},
  };
  // In the left-corner rows below or above the point, the box starts at x - 20; in the
  // right-corner rows it ends at x + 20, so 950 gives 970 - 210 = 760. The row shifted twice
  // repeats that step: 1010 + 20 - 210 = 820, then 820 + 20 - 210 = 630.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BalloonPlacement placement = PlaceBalloon(c.x, c.y, texts, c.screen_w, c.screen_h);
    EXPECT_EQ(placement.corner, c.corner);
    EXPECT_EQ(placement.box.left, c.box.left);
    EXPECT_EQ(placement.box.top, c.box.top);
    EXPECT_EQ(placement.box.right, c.box.right);
    EXPECT_EQ(placement.box.bottom, c.box.bottom);
    EXPECT_EQ(placement.box.width(), 210);
    EXPECT_EQ(placement.box.height(), 100);
  }
}

// The title counts with 36 added: max(50, 136) + 10 = 146, while a message of 150 beats 136 and
// gives 160.
TEST(BalloonPlacement, WidthFollowsTheWiderOfMessageAndTitle) {
  EXPECT_EQ(PlaceBalloon(0, 0, {50, 10, 100, 20}, 1024, 768).box.width(), 146);
  EXPECT_EQ(PlaceBalloon(0, 0, {150, 10, 100, 20}, 1024, 768).box.width(), 160);
  EXPECT_EQ(std::u16string(BalloonCornerImage(BalloonCorner::kRightBottom)), u"tooltip_rb_bg.bmp");
  EXPECT_EQ(std::u16string(BalloonCornerImage(BalloonCorner::kLeftTop)), u"tooltip_lt_bg.bmp");
}

// Trailing separators of both kinds go first, then ZEM is added unless the last part already
// equals it in any letter case.
TEST(InstallFolderRules, FolderBoxTextBecomesTheInstallFolder) {
  struct Case {
    std::u16string typed;
    std::u16string folder;  // empty: refused
  } cases[] = {
      {u"D:\\", u"D:\\ZEM"},
      {u"D:\\Apps\\zem\\", u"D:\\Apps\\zem"},
      {u"E:\\Tools", u"E:\\Tools\\ZEM"},
      {u"", u""},
      {u"\\/\\//", u""},
      {u"C:\\Program Files\\ZEM", u"C:\\Program Files\\ZEM"},
      {u"C:\\ZEMX", u"C:\\ZEMX\\ZEM"},
      {u"C:\\Apps/ZEM/", u"C:\\Apps/ZEM\\ZEM"},  // only a backslash separates the last part
      {u"zem", u"zem"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeInstallFolder(c.typed), c.folder) << Narrow(c.typed);
  }
}

// One byte is 2^-20 MiB, which a float near 70 would round away, so the value must keep double
// precision.
TEST(InstallFolderRules, SeventyMiBExactlyIsNotEnoughOneByteMoreIs) {
  const uint64_t seventy = 70ull * 1024 * 1024;
  EXPECT_EQ(BytesToMiB(seventy), 70.0);
  EXPECT_FALSE(HasRoomForInstall(BytesToMiB(seventy)));
  EXPECT_TRUE(HasRoomForInstall(BytesToMiB(seventy + 1)));
  EXPECT_FALSE(HasRoomForInstall(BytesToMiB(seventy - 1)));
  EXPECT_FALSE(HasRoomForInstall(0.0));
}

}  // namespace
}  // namespace zem::ui
