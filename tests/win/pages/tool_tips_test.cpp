// The error balloon as the wizard opens it: a real tool window of the
// engine, placed by its measured texts with the corner picture of its
// placement, its own message loop inside the named call, closed by the
// 2000 ms timer or by a key press that is handed on to the window of
// argument 4. The point travels as the address of a live anchor only.
#include <gtest/gtest.h>

#include <string>

#include "pages/tool_tips.h"
#include "pages_test_support.h"
#include "tests/win/ui/test_window.h"

namespace zem::ui::pages {
namespace {

using testing::ControlText;
using testing::NewestPage;
using testing::PagesTest;
using testing::RootView;
using testing::RunWithActionInside;

class ToolTipsTest : public PagesTest {
 protected:
  void TearDown() override {
    window_ = nullptr;
    window_ref_.Reset();
    PagesTest::TearDown();
  }

  // Opens and creates the balloon window as the wizard does.
  CEDToolTips* Open() {
    window_ref_ = OpenPageWindow(CEDToolTips::kLayout, CEDToolTips::kPageId);
    window_ = window_ref_.Get();
    if (!window_ || !window_->Create(CEDToolTips::kExStyle, CEDToolTips::kStyle, 0, 0)) return nullptr;
    return NewestPage<CEDToolTips>();
  }

  // Sends "Bind"; returns the milliseconds until the call returned.
  ULONGLONG Bind(const std::wstring& point_address, HWND key_target) {
    std::wstring handle = std::to_wstring(reinterpret_cast<uintptr_t>(key_target));
    ULONGLONG start = ::GetTickCount64();
    InvokePage(window_, MakeNamedCall(L"Bind", nullptr,
                                      {L"输入错误", L"您输入的路径有误，请检查后重新输入！", L"tooltip_err",
                                       point_address.c_str(), handle.c_str()})
                            .Get());
    return ::GetTickCount64() - start;
  }

  zem::win::ComPtr<ISkinWindow> window_ref_;  // released before the engine
  ISkinWindow* window_ = nullptr;
};

TEST_F(ToolTipsTest, ShownAtTheAnchorWithItsCornerAndGoneAfterTwoSeconds) {
  const int screen_w = ::GetSystemMetrics(SM_CXSCREEN);
  const int screen_h = ::GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* what;
    int x, y;
    BalloonCorner corner;
  } cases[] = {
      {"fits below", 100, 200, BalloonCorner::kLeftTop},
      {"above and off the right edge", screen_w - 5, screen_h - 5, BalloonCorner::kRightBottom},
      {"near the bottom, left side", 100, screen_h - 5, BalloonCorner::kLeftBottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CEDToolTips* tip = Open();
    ASSERT_NE(tip, nullptr);
    HWND balloon = window_->GetHwnd();
    BalloonAnchor anchor(c.x, c.y);
    RECT shown = {};
    bool visible = false;
    ULONGLONG elapsed = 0;
    RunWithActionInside([&] { elapsed = Bind(anchor.AddressText(), nullptr); },
                        [&] {
                          visible = ::IsWindowVisible(balloon) != FALSE;
                          ::GetWindowRect(balloon, &shown);
                        },
                        200);
    EXPECT_GE(elapsed, 1900u);
    EXPECT_LT(elapsed, 6000u);
    EXPECT_EQ(tip->x(), c.x);
    EXPECT_EQ(tip->y(), c.y);
    EXPECT_TRUE(tip->templated());
    EXPECT_EQ(tip->placement().corner, c.corner);
    EXPECT_TRUE(visible);
    const BalloonBox& box = tip->placement().box;
    EXPECT_EQ(shown.left, box.left);
    EXPECT_EQ(shown.top, box.top);
    EXPECT_EQ(shown.right - shown.left, box.width());
    EXPECT_EQ(shown.bottom - shown.top, box.height());
    // Title + 36 or the message, whichever is wider, + 10; both texts + 40.
    EXPECT_GT(box.width(), 46);
    EXPECT_GT(box.height(), 40);
    EXPECT_EQ(ControlText(RootView(window_), CEDToolTips::kTitleText), L"输入错误");
    EXPECT_EQ(ControlText(RootView(window_), CEDToolTips::kMessageText), L"您输入的路径有误，请检查后重新输入！");
    zem::ui::testing::DrainMessages();
    EXPECT_FALSE(::IsWindow(balloon));
  }
}

TEST_F(ToolTipsTest, AKeyPressClosesTheBalloonAndReachesTheWindowOfArgumentFour) {
  CEDToolTips* tip = Open();
  ASSERT_NE(tip, nullptr);
  HWND balloon = window_->GetHwnd();
  zem::ui::testing::RecordingWindow target;
  BalloonAnchor anchor(50, 60);
  const LPARAM key_data = 0x001E0001;  // 'A', repeat 1
  ULONGLONG elapsed = 0;
  RunWithActionInside([&] { elapsed = Bind(anchor.AddressText(), target.hwnd()); },
                      [&] { ::PostMessageW(balloon, WM_KEYDOWN, 'A', key_data); });
  EXPECT_LT(elapsed, 1500u);
  MSG handed_on = {};
  ASSERT_TRUE(::PeekMessageW(&handed_on, target.hwnd(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(handed_on.wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(handed_on.lParam, key_data);
  EXPECT_TRUE(zem::ui::testing::PumpUntil([&] { return !::IsWindow(balloon); }));
  EXPECT_FALSE(::IsWindow(balloon));
  EXPECT_TRUE(tip->closing());
}

TEST_F(ToolTipsTest, TheCloseButtonClosesItAndOnlyLiveAnchorsAreRead) {
  CEDToolTips* tip = Open();
  ASSERT_NE(tip, nullptr);
  HWND balloon = window_->GetHwnd();
  // An address that is no anchor of this thread is not read: the balloon
  // points at 0, 0.
  int32_t not_an_anchor[2] = {300, 400};
  std::wstring stray = std::to_wstring(reinterpret_cast<uintptr_t>(not_an_anchor));
  ULONGLONG elapsed = 0;
  RunWithActionInside([&] { elapsed = Bind(stray, nullptr); },
                      [&] { tip->OnEvent(CEDToolTips::kCloseButton, kSkinEventClick, nullptr); });
  EXPECT_LT(elapsed, 1500u);
  EXPECT_EQ(tip->x(), 0);
  EXPECT_EQ(tip->y(), 0);
  EXPECT_TRUE(zem::ui::testing::PumpUntil([&] { return !::IsWindow(balloon); }));
  EXPECT_FALSE(::IsWindow(balloon));
  // Clicks answer 0, every other event E_INVALIDARG.
  EXPECT_EQ(tip->OnEvent(CEDToolTips::kTitleText, kSkinEventClick, nullptr), kPageHandled);
  EXPECT_EQ(tip->OnEvent(0, kSkinEventDecorate, nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace zem::ui::pages
