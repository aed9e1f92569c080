// The prompts through the real engine: the retry prompt's modes and texts,
// end codes of the retry, cancel and failure prompts, the agreement filled
// on attach, and the plug-in notice counting down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/page_support.h"
#include "pages/setup_cancel.h"
#include "pages/setup_failure.h"
#include "pages/setup_protocol.h"
#include "pages/setup_retry.h"
#include "pages/update_install_automatically.h"
#include "pages_test_support.h"
#include "tests/win/ui/test_window.h"

namespace zem::ui::pages {
namespace {

using testing::ControlText;
using testing::EditText;
using testing::NewestPage;
using testing::PagesTest;
using testing::RootView;
using testing::RunWithActionInside;

using PromptsTest = PagesTest;

// Opens a fresh prompt for each case, sends the named call first and creates the native window
// after it, then compares the four texts with the ones the mode should give.
TEST_F(PromptsTest, RetryPromptSetsTheTextsOfEachMode) {
  // Mode 0 leaves the layout's own texts in place, so these are expected both without a call and
  // after an unknown one.
  const std::wstring layout_first = UiText(769), layout_second = UiText(770), layout_button = L"重试";
  struct Case {
    const wchar_t* call;  // null: no named call
    const wchar_t* argument;
    int mode;
    // For "InstallFail" the argument is joined to the first line: "C:\Program Files\ZEM\a b.dll"
    // appears whole, space included, right after the fixed words. With an empty argument only the
    // fixed words remain, and the second line is a different text.
    std::wstring first, second, button, title;
  } cases[] = {
      {nullptr, nullptr, 0, layout_first, layout_second, layout_button, L"Nubiset提示"},
      {L"SetInstallBeforeUninstall", L"", 1, L"检测到您目前已经安装Nubiset", UiText(660), L"继续", L"Nubiset提示"},
      {L"InstallFail", L"C:\\Program Files\\ZEM\\a b.dll", 2, L"替换的目标文件C:\\Program Files\\ZEM\\a b.dll",
       L"被占用，安装无法继续，请稍后再试", layout_button, L"Nubiset提示"},
      {L"InstallFail", L"", 2, L"替换的目标文件", UiText(662), layout_button, L"Nubiset提示"},
      {L"Install_Runing", L"", 3, L"检测到Nubiset正在运行。", L"是否关闭Nubiset并继续安装？", L"继续安装", L"Nubiset提示"},
      {L"Uninstall_Runing", L"", 4, L"检测到Nubiset正在运行。", L"是否关闭Nubiset并继续卸载？", L"继续卸载", L"卸载提示"},
      {L"Unknown", L"", 0, layout_first, layout_second, layout_button, L"Nubiset提示"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call ? c.call : L"(none)");
    zem::win::ComPtr<ISkinWindow> prompt_ref = OpenPageWindow(CEDSetupRetry::kLayout, CEDSetupRetry::kPageId);
    ISkinWindow* prompt = prompt_ref.Get();
    ASSERT_NE(prompt, nullptr);
    auto* page = NewestPage<CEDSetupRetry>();
    ASSERT_NE(page, nullptr);
    if (c.call) {
      // The call has to come before Create, because the texts are set while the window is
      // decorated. An unknown name also answers S_OK and leaves the mode at 0.
      EXPECT_EQ(InvokePage(prompt, MakeNamedCall(c.call, nullptr, {c.argument}).Get()), S_OK);
    }
    EXPECT_EQ(page->mode(), c.mode);
    ASSERT_TRUE(prompt->Create(kPageExStyle, kPageStyle, 0, 0));  // decorates
    ISkinView* root = RootView(prompt);
    EXPECT_EQ(ControlText(root, CEDSetupRetry::kFirstLine), c.first);
    EXPECT_EQ(ControlText(root, CEDSetupRetry::kSecondLine), c.second);
    EXPECT_EQ(ControlText(root, CEDSetupRetry::kContinueButton), c.button);
    EXPECT_EQ(ControlText(root, CEDSetupRetry::kTitleText), c.title);
    ::DestroyWindow(prompt->GetHwnd());
  }
}

// Each prompt's buttons end its modal run with their code; a close without
// a button is never "confirm".
TEST_F(PromptsTest, PromptButtonsEndTheModalRunWithTheirCodes) {
  // Stands in for the installer's main dialog, so that commands a prompt sends there can be
  // counted.
  zem::ui::testing::RecordingWindow main_dialog;
  testing::Session().SetMainDialog(main_dialog.hwnd());
  struct Case {
    const wchar_t* layout;
    int page_id;
    int control;  // 0: Escape through the page's key hook
    int expected;
  } cases[] = {
      {CEDSetupRetry::kLayout, CEDSetupRetry::kPageId, CEDSetupRetry::kContinueButton, kPromptConfirm},
      {CEDSetupRetry::kLayout, CEDSetupRetry::kPageId, CEDSetupRetry::kCancelButton, kPromptDecline},
      {CEDSetupRetry::kLayout, CEDSetupRetry::kPageId, 0, kSkinModalClosed},
      {CEDSetupCancel::kLayout, CEDSetupCancel::kPageId, CEDSetupCancel::kConfirmButton, kPromptConfirm},
      {CEDSetupCancel::kLayout, CEDSetupCancel::kPageId, CEDSetupCancel::kDeclineButton, kPromptDecline},
      {CEDSetupCancel::kLayout, CEDSetupCancel::kPageId, 0, kSkinModalClosed},
      {L"CEDSetupFailure", CEDSetupFailure::kPageId, CEDSetupFailure::kOkButton, kPromptPlainClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.layout) + L" " + std::to_wstring(c.control));
    main_dialog.Clear();
    zem::win::ComPtr<ISkinWindow> prompt_ref = OpenPageWindow(c.layout, c.page_id);
    ISkinWindow* prompt = prompt_ref.Get();
    ASSERT_NE(prompt, nullptr);
    // The cases open three different page classes, so the page just made is taken by position and
    // used through its base class.
    page_base2* page = PageAt(PageCount() - 1);
    int result = -1;
    // ShowModal does not return until the prompt ends, so the click or key has to be delivered
    // from inside its message loop.
    RunWithActionInside([&] { result = prompt->ShowModal(nullptr, 0); },
                        [&] {
                          if (c.control) {
                            page->OnEvent(c.control, kSkinEventClick, nullptr);
                          } else {
                            page->PreTranslateKey(prompt->GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, 0, 0);
                          }
                        });
    EXPECT_EQ(result, c.expected);
    // Commands still waiting in the queue must reach the recording window before they are counted.
    zem::ui::testing::DrainMessages();
    auto commands = main_dialog.Filter(setup_msgs::WM_SETUP_CMD);
    if (c.page_id == CEDSetupFailure::kPageId) {
      // The failure notice also closes the installer (reason 0).
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(commands[0].wparam, static_cast<WPARAM>(setup_msgs::kCmdQuit));
      EXPECT_EQ(commands[0].lparam, static_cast<LPARAM>(setup_msgs::kQuitPlainClose));
    } else {
      // The retry and cancel prompts report only through the modal result; the main dialog hears
      // nothing from them.
      EXPECT_TRUE(commands.empty());
    }
  }
}

TEST_F(PromptsTest, AgreementIsFilledWhenTheWindowObjectIsMade) {
  zem::win::ComPtr<ISkinWindow> agreement_ref = OpenPageWindow(CEDSetupProtocl::kLayout, CEDSetupProtocl::kPageId);
  ISkinWindow* agreement = agreement_ref.Get();
  ASSERT_NE(agreement, nullptr);
  EXPECT_EQ(agreement->GetHwnd(), nullptr);  // no native window yet
  // The text is read before Create, so it must have been put in while the window object was being
  // made.
  std::wstring text = EditText(RootView(agreement), CEDSetupProtocl::kAgreementBox);
  // Searching backwards from position 0 can match only at the start, so this is a "begins with"
  // test.
  EXPECT_EQ(text.rfind(L"Nubiset 软件许可协议", 0), 0u);
  EXPECT_GT(text.size(), 200u);
  // Still there, once, after the native window was made.
  ASSERT_TRUE(agreement->Create(kPageExStyle, kPageStyle, 0, 0));
  std::wstring shown = EditText(RootView(agreement), CEDSetupProtocl::kAgreementBox);
  // A second fill during Create would make the text longer, a lost one would make it empty; an
  // equal length rules out both.
  EXPECT_EQ(shown.size(), text.size());
  ::DestroyWindow(agreement->GetHwnd());

  // The format comes from a static function, so it is checked without an open window.
  SkinCharFormat format = CEDSetupProtocl::AgreementFormat();
  EXPECT_EQ(format.mask, 0xE000000Fu);
  EXPECT_EQ(format.effects, 0u);
  EXPECT_EQ(format.color, 0u);
  EXPECT_STREQ(format.face, L"Tahoma");
  EXPECT_EQ(format.size, 180);
}

// Records the count-down line before each tick.
class ObservedNotice : public CEDUpdateInstallAutomatically {
 public:
  // The engine makes the page itself, so the test cannot hand it a list; a static one is shared
  // instead. It outlives the page and has to be cleared before a run.
  static std::vector<std::wstring>& Seen() {
    static std::vector<std::wstring> seen;
    return seen;
  }
  void OnTimer() override {
    // Must be read before the base class handles the tick, which moves the count on; read
    // afterwards, the line with 3 would never be recorded.
    Seen().push_back(ControlText(window(), kCountdownText));
    CEDUpdateInstallAutomatically::OnTimer();
  }
};

TEST_F(PromptsTest, PlugInNoticeCountsThreeTwoOneAndEndsWithOne) {
  ObservedNotice::Seen().clear();
  // Has to precede OpenPageWindow, which then makes the observed page for this id.
  testing::OverridePageWith<ObservedNotice>(CEDUpdateInstallAutomatically::kPageId);
  zem::win::ComPtr<ISkinWindow> notice_ref = OpenPageWindow(CEDUpdateInstallAutomatically::kLayout, CEDUpdateInstallAutomatically::kPageId);
  ISkinWindow* notice = notice_ref.Get();
  ASSERT_NE(notice, nullptr);
  auto* page = NewestPage<ObservedNotice>();
  ASSERT_NE(page, nullptr);
  ULONGLONG start = ::GetTickCount64();
  // Nobody clicks here: the ticks find 3, 2 and 1 on show, and the third brings the count to 0,
  // stops the timer and ends the modal run.
  EXPECT_EQ(notice->ShowModal(nullptr, 0), kPromptPlainClose);
  ULONGLONG took = ::GetTickCount64() - start;
  EXPECT_EQ(ObservedNotice::Seen(),
            (std::vector<std::wstring>{L"本窗口3秒后自动消失", L"本窗口2秒后自动消失", L"本窗口1秒后自动消失"}));
  EXPECT_EQ(page->seconds_left(), 0);
  EXPECT_FALSE(page->TimerRunning());
  // The bound lies 500 ms below the nominal 3000 to allow for coarse clock steps; there is no
  // upper bound, so a slow machine does not fail the test.
  EXPECT_GE(took, 2500u);  // three 1000 ms ticks
}

TEST_F(PromptsTest, PlugInNoticeCloseButtonAndCloseRequestStopTheTimer) {
  zem::win::ComPtr<ISkinWindow> notice_ref = OpenPageWindow(CEDUpdateInstallAutomatically::kLayout, CEDUpdateInstallAutomatically::kPageId);
  ISkinWindow* notice = notice_ref.Get();
  ASSERT_NE(notice, nullptr);
  auto* page = NewestPage<CEDUpdateInstallAutomatically>();
  ASSERT_NE(page, nullptr);
  int result = -1;
  // The click arrives while the count-down is running, so the button, not the timer, must end the
  // run.
  RunWithActionInside([&] { result = notice->ShowModal(nullptr, 0); },
                      [&] { page->OnEvent(CEDUpdateInstallAutomatically::kCloseButton, kSkinEventClick, nullptr); });
  EXPECT_EQ(result, kPromptPlainClose);
  EXPECT_FALSE(page->TimerRunning());
  // Still 3, as the run ended before any tick took a second off.
  EXPECT_EQ(page->seconds_left(), 3);

  // Starts at 0 so that the 1 expected below can only have been written by the page.
  BYTE flag = 0;
  // The answer travels in the flag, not in the return value: the page reports the event as not
  // handled and still sets 1, which lets the window close.
  EXPECT_EQ(page->OnEvent(0, kSkinEventCloseRequest, &flag), kPageNotHandled);
  EXPECT_EQ(flag, 1);
}

}  // namespace
}  // namespace zem::ui::pages
