// The wizard page: the checks of Install in their order (folder text, the
// folder's creation, the free space through a seam, the running client),
// when the free space is read, its handling of setup messages fed as the
// workers deliver them, its views and the ways the run ends; and, with the
// real error balloon, Enter on the focused Install button while the
// balloon is up. Machine actions are recorded instead of done.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "pages/page_support.h"
#include "pages/setup_cancel.h"
#include "pages/setup_guide.h"
#include "pages/setup_index.h"
#include "pages/setup_retry.h"
#include "pages/tool_tips.h"
#include "pages_test_support.h"
#include "tests/win/ui/test_window.h"

namespace zem::ui::pages {
namespace {

using testing::AnsweringRetry;
using testing::Machine;
using testing::Session;
using testing::ControlText;
using testing::EditText;
using testing::NewestPage;
using testing::PagesTest;
using testing::ProgressPosition;
using testing::RootView;
using testing::RunWithActionInside;

constexpr uint64_t kSeventyMiB = 70ull * 1024 * 1024;

// The wizard with the keys it is handed recorded.
class RecordingGuide : public CEDSetupGuide {
 public:
  using CEDSetupGuide::CEDSetupGuide;

  std::vector<std::pair<HWND, WPARAM>> keys;

  bool STDMETHODCALLTYPE PreTranslateKey(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, DWORD time,
                                         LONG x, LONG y) override {
    keys.push_back({hwnd, wparam});
    return CEDSetupGuide::PreTranslateKey(hwnd, message, wparam, lparam, time, x, y);
  }
};

// The error balloon: records the title and text it is bound to, and shows
// itself only when the test asks for the real one.
class RecordingTips : public CEDToolTips {
 public:
  static bool& RealBalloon() {
    static bool real = false;
    return real;
  }
  static std::vector<std::pair<std::wstring, std::wstring>>& Errors() {
    static std::vector<std::pair<std::wstring, std::wstring>> errors;
    return errors;
  }
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override {
    zem::win::ComPtr<dyn_func> call = ParseNamedCallText(text);
    if (call->name() == L"Bind") Errors().push_back({call->ArgOrEmpty(0), call->ArgOrEmpty(1)});
    return RealBalloon() ? CEDToolTips::Invoke(text) : kPageHandled;
  }
};

// The balloon's title and text for UI strings |title_id| and |text_id|.
std::vector<std::pair<std::wstring, std::wstring>> InputError(int title_id, int text_id) {
  return {{UiText(title_id), UiText(text_id)}};
}

class GuideTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    testing::OverridePageWith<RecordingGuide>(CEDSetupGuide::kPageId);
    testing::OverridePageWith<RecordingTips>(CEDToolTips::kPageId);
    RecordingTips::Errors().clear();
    testing::OverridePageWith<AnsweringRetry>(CEDSetupRetry::kPageId);
    RecordingTips::RealBalloon() = false;
    Machine().real_folders = false;
    testing::Session().SetMainDialog(main_dialog_.hwnd());
  }
  void TearDown() override {
    window_ = nullptr;
    window_ref_.Reset();
    FreeExtractRequests();
    PagesTest::TearDown();
  }

  // Opens the wizard as the welcome page does: window created, decorated,
  // then the folder; shown when |visible|.
  RecordingGuide* Open(const std::wstring& folder, bool visible = false) {
    RecordingTips::Errors().clear();  // the errors of this page only
    window_ref_ = OpenPageWindow(CEDSetupGuide::kLayout, CEDSetupGuide::kPageId);
    window_ = window_ref_.Get();
    if (!window_ || !window_->Create(kPageExStyle, kPageStyle, 0, 0)) return nullptr;
    InvokePage(window_, MakeNamedCall(L"SetSetupDir", nullptr, {folder.c_str()}).Get());
    if (visible) window_->Show(1, SW_SHOWNORMAL);
    return NewestPage<RecordingGuide>();
  }

  // Commands posted to the main dialog so far (extraction requests freed
  // as the main dialog would).
  std::vector<std::pair<WPARAM, LPARAM>> Commands() {
    zem::ui::testing::DrainMessages();
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const auto& m : main_dialog_.Filter(setup_msgs::WM_SETUP_CMD)) {
      if (m.wparam == setup_msgs::kCmdExtract) {
        auto* request = reinterpret_cast<setup_msgs::ExtractRequest*>(m.lparam);
        extracted_into_.push_back(request->folder);
        delete request;
        out.push_back({m.wparam, 0});
      } else {
        out.push_back({m.wparam, m.lparam});
      }
    }
    main_dialog_.Clear();
    return out;
  }
  void FreeExtractRequests() { Commands(); }

  int Feed(RecordingGuide* page, int code, int value = 1, const std::wstring& text = L"") {
    // The extraction worker posts its start and end; the other codes are sent.
    return testing::FeedSetupMsg(&page->run(), code == setup_msgs::kMsgExtractStarted || code == setup_msgs::kMsgExtractEnded, code, value, text);
  }

  ISkinView* root() { return RootView(window_); }
  ProgressCounters& Counters() { return Session().install_counters(); }
  // A new run in the same test: fresh counters and actions.
  void NewRun() {
    Counters() = ProgressCounters();
    Machine().ForgetActions();
  }
  // Whether a view's panel is hidden, read from one control inside it
  // (the control's own visibility bit: the page need not be shown).
  bool Hidden(int view_id) {
    int inside = view_id == CEDSetupGuide::kFolderView     ? CEDSetupGuide::kFolderBox
                 : view_id == CEDSetupGuide::kProgressView ? CEDSetupGuide::kCancelButton
                                                           : CEDSetupGuide::kTryNowButton;
    HWND control = ::GetDlgItem(window_->GetHwnd(), inside);
    return !control || (::GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) == 0;
  }
  void SetBoxText(const std::wstring& text) {
    ISkinView* box = root()->FindControl(CEDSetupGuide::kFolderBox, 1);
    ASSERT_NE(box, nullptr);
    zem::win::ComPtr<ISkinText> value = zem::win::As<ISkinText>(box);
    ASSERT_TRUE(value);
    value->SetText(NewSkinText(text).Get());
  }

  zem::ui::testing::RecordingWindow main_dialog_;
  zem::win::ComPtr<ISkinWindow> window_ref_;  // released before the engine
  ISkinWindow* window_ = nullptr;
  std::vector<std::wstring> extracted_into_;
};

TEST_F(GuideTest, InstallChecksTheFolderTextInOrder) {
  Machine().free_bytes[L"C:"] = kSeventyMiB * 2;
  Machine().free_bytes[L"D:"] = kSeventyMiB * 2;
  const std::pair<int, int> bad_path = {397, 739};
  const std::pair<int, int> refused = {397, 791};
  struct Case {
    std::wstring typed;
    bool create_fails;
    bool refuse;          // a folder others may have filled, or a link
    std::wstring folder;  // empty: refused with an input error
  } cases[] = {
      {L"D:\\", false, false, L"D:\\ZEM"},
      {L"D:\\Apps\\zem\\", false, false, L"D:\\Apps\\zem"},
      {L"C:\\Tools", false, false, L"C:\\Tools\\ZEM"},
      {L"", false, false, L""},
      {L"\\//\\", false, false, L""},
      {L"C:\\Locked", true, false, L""},
      {L"C:\\Planted", false, true, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    NewRun();
    RecordingGuide* page = Open(c.typed);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(EditText(root(), CEDSetupGuide::kFolderBox), c.typed);
    Machine().create_fails = c.create_fails;
    Machine().refuse_folders = c.refuse;
    page->OnEvent(CEDSetupGuide::kInstallButton, kSkinEventClick, nullptr);
    if (c.folder.empty()) {
      EXPECT_EQ(RecordingTips::Errors(), c.refuse ? InputError(refused.first, refused.second)
                                                  : InputError(bad_path.first, bad_path.second));
      EXPECT_EQ(page->step(), 1);
      EXPECT_TRUE(Commands().empty());
      if (c.create_fails) {
        EXPECT_EQ(Machine().actions, std::vector<std::wstring>{L"create C:\\Locked\\ZEM"});
      }
      if (c.refuse) {
        EXPECT_EQ(Machine().actions, std::vector<std::wstring>{L"refuse C:\\Planted\\ZEM"});
      }
    } else {
      EXPECT_TRUE(RecordingTips::Errors().empty());
      EXPECT_EQ(page->install_folder(), c.folder);
      EXPECT_EQ(Machine().actions, std::vector<std::wstring>{L"create " + c.folder});
      EXPECT_EQ(page->step(), 2);
      EXPECT_TRUE(Hidden(CEDSetupGuide::kFolderView));
      EXPECT_FALSE(Hidden(CEDSetupGuide::kProgressView));
      extracted_into_.clear();
      EXPECT_EQ(Commands(), (std::vector<std::pair<WPARAM, LPARAM>>{{setup_msgs::kCmdExtract, 0}}));
      EXPECT_EQ(extracted_into_, std::vector<std::wstring>{c.folder});
    }
    ::DestroyWindow(window_->GetHwnd());
  }
}

TEST_F(GuideTest, SeventyMiBFreeIsRefusedOneByteMoreGoesOn) {
  struct Case {
    uint64_t free_bytes;
    bool goes_on;
  } cases[] = {{kSeventyMiB, false}, {kSeventyMiB + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free_bytes);
    Machine().free_bytes[L"E:"] = c.free_bytes;
    NewRun();
    RecordingGuide* page = Open(L"E:\\Apps");
    ASSERT_NE(page, nullptr);
    page->OnEvent(CEDSetupGuide::kFolderBox, kSkinEventClick, nullptr);  // reads E:
    EXPECT_EQ(page->free_space_mib() > 70.0, c.goes_on);
    page->OnOptionNext();
    // The folder is created before the space check and stays.
    EXPECT_EQ(Machine().actions, std::vector<std::wstring>{L"create E:\\Apps\\ZEM"});
    if (c.goes_on) {
      EXPECT_TRUE(RecordingTips::Errors().empty());
      EXPECT_EQ(page->step(), 2);
      EXPECT_EQ(Commands().size(), 1u);
    } else {
      EXPECT_EQ(RecordingTips::Errors(), InputError(716, 757));
      EXPECT_EQ(page->step(), 1);
      EXPECT_TRUE(Commands().empty());
    }
    ::DestroyWindow(window_->GetHwnd());
  }
}

// Read when decorated (the default folder, before "SetSetupDir"), at a
// click into the box and after Browse; typing does not read it, so Install
// checks the drive read last.
TEST_F(GuideTest, FreeSpaceIsReadWhenDecoratedClickedOrBrowsedNotWhenTyping) {
  Machine().free_bytes[L"C:"] = kSeventyMiB * 3;
  Machine().free_bytes[L"F:"] = 1024;
  Machine().free_bytes[L"G:"] = kSeventyMiB * 4;
  RecordingGuide* page = Open(L"F:\\Small");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Machine().drives_read, std::vector<std::wstring>{L"C:"});
  EXPECT_DOUBLE_EQ(page->free_space_mib(), 210.0);
  page->OnOptionNext();  // F: typed, C: read
  EXPECT_TRUE(RecordingTips::Errors().empty());
  EXPECT_EQ(page->install_folder(), L"F:\\Small\\ZEM");
  ::DestroyWindow(window_->GetHwnd());

  Machine().ForgetActions();
  page = Open(L"F:\\Small");
  ASSERT_NE(page, nullptr);
  page->OnEvent(CEDSetupGuide::kFolderBox, kSkinEventClick, nullptr);
  EXPECT_EQ(Machine().drives_read, (std::vector<std::wstring>{L"C:", L"F:"}));
  page->OnOptionNext();
  EXPECT_EQ(RecordingTips::Errors(), InputError(716, 757));

  testing::Context().folder_dialog = [](HWND, std::wstring* folder) {
    *folder = L"G:\\Picked";
    return true;
  };
  page->OnEvent(CEDSetupGuide::kBrowseButton, kSkinEventClick, nullptr);
  EXPECT_EQ(EditText(root(), CEDSetupGuide::kFolderBox), L"G:\\Picked");
  EXPECT_EQ(Machine().drives_read.back(), L"G:");
  EXPECT_DOUBLE_EQ(page->free_space_mib(), 280.0);
  // A cancelled dialog changes nothing; an unreadable drive keeps the value.
  page->OnEvent(CEDSetupGuide::kBrowseButton, kSkinEventClick, nullptr);
  SetBoxText(L"Q:\\Nowhere");
  page->OnEvent(CEDSetupGuide::kFolderBox, kSkinEventClick, nullptr);
  EXPECT_DOUBLE_EQ(page->free_space_mib(), 280.0);
  ::DestroyWindow(window_->GetHwnd());
}

TEST_F(GuideTest, ARunningClientIsClosedOnlyWhenTheUserAgrees) {
  Machine().free_bytes[L"C:"] = kSeventyMiB * 2;
  struct Case {
    int answer;
    bool goes_on;
  } cases[] = {{kPromptConfirm, true}, {kPromptDecline, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    AnsweringRetry::Answer() = c.answer;
    AnsweringRetry::Modes().clear();
    NewRun();
    RecordingGuide* page = Open(L"C:\\Apps");
    ASSERT_NE(page, nullptr);
    Machine().client_running = true;
    page->OnOptionNext();
    EXPECT_EQ(AnsweringRetry::Modes().size(), 1u);
    bool ended = !Machine().actions.empty() && Machine().actions.back() == L"end client";
    EXPECT_EQ(ended, c.goes_on);
    EXPECT_EQ(page->step(), c.goes_on ? 2 : 1);
    EXPECT_EQ(page->run().quitting(), !c.goes_on);
    auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    if (c.goes_on) {
      EXPECT_EQ(commands[0].first, static_cast<WPARAM>(setup_msgs::kCmdExtract));
    } else {
      EXPECT_EQ(commands[0], (std::pair<WPARAM, LPARAM>{setup_msgs::kCmdQuit, setup_msgs::kQuitAbandoned}));
      EXPECT_FALSE(::IsWindowVisible(window_->GetHwnd()));
    }
    ::DestroyWindow(window_->GetHwnd());
  }
}

// The wizard's percent table, fed with records: 56 files, then the
// install worker's reports up to the finish view; 110 and 113 are not its
// codes.
TEST_F(GuideTest, ReportsUpToTheFinishView) {
  RecordingGuide* page = Open(L"C:\\Apps");
  ASSERT_NE(page, nullptr);
  page->run().Begin();
  auto status = [&] { return ControlText(root(), CEDSetupGuide::kStatusText); };
  auto bar = [&] { return ProgressPosition(root(), CEDSetupGuide::kProgressBar); };

  Feed(page, setup_msgs::kMsgExtractStarted);
  EXPECT_EQ(Counters().last_percent, 1);
  EXPECT_EQ(status(), L"开始解压缩安装包...");
  for (int k = 1; k <= 56; ++k) {
    Feed(page, setup_msgs::kMsgExtractFile, 1, L"f" + std::to_wstring(k));
    ASSERT_EQ(Counters().last_percent, k < 56 ? 1 : 2) << k;
    if (k == 21) {
      EXPECT_EQ(status(), L"抽取：f20");
    }
  }
  EXPECT_EQ(bar(), 2);
  EXPECT_EQ(ControlText(root(), CEDSetupGuide::kPercentText), L"2%");

  Feed(page, setup_msgs::kMsgExtractEnded);
  EXPECT_EQ(Machine().actions, (std::vector<std::wstring>{L"runtime", L"worker"}));
  EXPECT_NE(testing::ControlState(root(), CEDSetupGuide::kCancelButton) & kSkinStateDisabled, 0u);
  EXPECT_EQ(bar(), 97);
  EXPECT_EQ(status(), L"文件复制完成");
  Feed(page, setup_msgs::kMsgRegistryWritten, 1, L"uninstall");
  EXPECT_EQ(status(), L"注册表：uninstall写入完成");
  Feed(page, setup_msgs::kMsgDllRegistered, 1, L"a.dll");
  EXPECT_EQ(bar(), 99);
  EXPECT_EQ(page->step(), 2);
  Feed(page, setup_msgs::kMsgShortcutCreated, 1, L"桌面");
  EXPECT_EQ(bar(), 100);
  EXPECT_EQ(status(), L"快捷方式桌面创建完成");
  EXPECT_EQ(page->step(), 3);
  EXPECT_FALSE(Hidden(CEDSetupGuide::kFinishView));
  EXPECT_TRUE(Hidden(CEDSetupGuide::kProgressView));

  // Codes that are not the wizard's: empty text and 0 at a multiple of 10.
  for (int code : {setup_msgs::kMsgDllUnregistered, setup_msgs::kMsgFileRemoved}) {
    NewRun();
    Feed(page, code, 1, L"x");
    EXPECT_EQ(Counters().last_percent, 0);
    EXPECT_EQ(status(), L"");
    EXPECT_EQ(bar(), 0);
  }
  ::DestroyWindow(window_->GetHwnd());
}

TEST_F(GuideTest, ADeclinedCopyFailureEndsTheRunInsteadOfTheFinishView) {
  RecordingGuide* page = Open(L"C:\\Apps");
  ASSERT_NE(page, nullptr);
  page->run().Begin();
  Commands();
  AnsweringRetry::Answer() = kPromptConfirm;
  EXPECT_EQ(Feed(page, setup_msgs::kMsgExtractFile, 0, L"busy.dll"), 1);
  EXPECT_FALSE(page->run().copy_failed());
  AnsweringRetry::Answer() = kPromptDecline;
  EXPECT_EQ(Feed(page, setup_msgs::kMsgExtractFile, 0, L"busy.dll"), 0);
  EXPECT_TRUE(page->run().copy_failed());
  EXPECT_EQ(page->step(), 3);
  EXPECT_TRUE(Hidden(CEDSetupGuide::kFinishView));  // no finish view
  // The extraction goes on to its end meanwhile: later failures (a full
  // drive) are not asked about, and a product with a file missing is not
  // registered.
  AnsweringRetry::Files().clear();
  EXPECT_EQ(Feed(page, setup_msgs::kMsgExtractFile, 0, L"next.dll"), 0);
  EXPECT_TRUE(AnsweringRetry::Files().empty());
  Feed(page, setup_msgs::kMsgExtractEnded, 1);
  EXPECT_EQ(std::count(Machine().actions.begin(), Machine().actions.end(), L"worker"), 0);
  ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return page->run().quitting(); }));
  EXPECT_EQ(Commands(), (std::vector<std::pair<WPARAM, LPARAM>>{{setup_msgs::kCmdPause, 0},
                                                                {setup_msgs::kCmdResume, 0},
                                                                {setup_msgs::kCmdQuit, setup_msgs::kQuitAbandoned}}));
  EXPECT_FALSE(::IsWindowVisible(window_->GetHwnd()));
  ::DestroyWindow(window_->GetHwnd());
}

// Title-bar close: in the folder view the cancel prompt, without pause or
// resume; confirming quits with 117 and nothing extracted.
TEST_F(GuideTest, CloseInTheFolderViewAsksAndQuits) {
  struct Case {
    int answer;
    bool closes;
  } cases[] = {{kPromptDecline, false}, {kPromptConfirm, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    RecordingGuide* page = Open(L"C:\\Apps", true);
    ASSERT_NE(page, nullptr);
    BYTE flag = 1;
    HRESULT result = S_OK;
    RunWithActionInside([&] { result = page->OnEvent(0, kSkinEventCloseRequest, &flag); },
                        [&] {
                          auto* cancel = NewestPage<CEDSetupCancel>();
                          ASSERT_NE(cancel, nullptr);
                          cancel->EndModalWith(c.answer);
                        });
    EXPECT_EQ(result, kPageNotHandled);
    EXPECT_EQ(flag, c.closes ? 1 : 0);
    EXPECT_EQ(page->run().quitting(), c.closes);
    EXPECT_FALSE(page->run().prompt_open());
    std::vector<std::pair<WPARAM, LPARAM>> expected;
    if (c.closes) expected.push_back({setup_msgs::kCmdQuit, setup_msgs::kQuitAbandoned});
    EXPECT_EQ(Commands(), expected);
    ::DestroyWindow(window_->GetHwnd());
  }
}

TEST_F(GuideTest, FinishViewCloseAndTryNow) {
  struct Case {
    bool ticked;
    bool try_now;
    std::vector<std::wstring> actions;
  } cases[] = {
      {true, false, {L"startup", L"delete C:\\Apps\\ZEM\\build.ini"}},
      {false, false, {L"delete C:\\Apps\\ZEM\\build.ini"}},
      {true, true, {L"startup", L"launch C:\\Apps\\ZEM\\ZEM.exe"}},
      {false, true, {L"launch C:\\Apps\\ZEM\\ZEM.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ticked) + std::to_string(c.try_now));
    NewRun();
    RecordingGuide* page = Open(L"C:\\Apps\\ZEM");
    ASSERT_NE(page, nullptr);
    page->OnOptionNext();  // no free space read: refused, but the folder is set
    page->run().Begin();
    Commands();
    Feed(page, setup_msgs::kMsgShortcutCreated, 1, L"desk");  // the finish view
    Machine().actions.clear();
    ISkinView* box = root()->FindControl(CEDSetupGuide::kStartAtBootBox, 1);
    ASSERT_NE(box, nullptr);
    box->SetState(c.ticked ? (box->GetState() | kSkinStateTicked) : (box->GetState() & ~kSkinStateTicked));
    if (c.try_now) {
      page->OnEvent(CEDSetupGuide::kTryNowButton, kSkinEventClick, nullptr);
    } else {
      BYTE flag = 0;
      page->OnEvent(0, kSkinEventCloseRequest, &flag);
      EXPECT_EQ(flag, 1);
    }
    EXPECT_EQ(Machine().actions, c.actions);
    EXPECT_EQ(Commands(), (std::vector<std::pair<WPARAM, LPARAM>>{{setup_msgs::kCmdQuit, setup_msgs::kQuitFinished}}));
    ::DestroyWindow(window_->GetHwnd());
  }
}

TEST_F(GuideTest, BackOpensANewWelcomePage) {
  testing::ScratchHklm hklm;
  ASSERT_TRUE(hklm.ok());
  RecordingGuide* page = Open(L"C:\\Apps", true);
  ASSERT_NE(page, nullptr);
  size_t pages_before = PageCount();
  page->OnEvent(CEDSetupGuide::kBackButton, kSkinEventClick, nullptr);
  auto* welcome = NewestPage<CEDSetupIndex>();
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(PageCount(), pages_before + 1);
  EXPECT_TRUE(::IsWindowVisible(welcome->WindowHandle()));
  EXPECT_FALSE(::IsWindowVisible(window_->GetHwnd()));
  EXPECT_TRUE(Commands().empty());
  EXPECT_FALSE(page->run().quitting());
  ::DestroyWindow(welcome->WindowHandle());
  ::DestroyWindow(window_->GetHwnd());
}

// The real balloon: an empty folder box shows it; Enter on the focused
// Install button while it is up closes it (no click, no second balloon)
// and reaches the wizard's window, where it clicks nothing either.
TEST_F(GuideTest, EnterOnTheFocusedInstallButtonWhileTheBalloonIsUp) {
  RecordingTips::RealBalloon() = true;
  RecordingGuide* page = Open(L"", true);
  ASSERT_NE(page, nullptr);
  HWND wizard = window_->GetHwnd();
  HWND install = ::GetDlgItem(wizard, CEDSetupGuide::kInstallButton);
  ASSERT_NE(install, nullptr);
  size_t pages_before = PageCount();
  HWND balloon = nullptr;
  bool balloon_visible = false;
  ULONGLONG start = ::GetTickCount64();
  RunWithActionInside([&] { page->OnEvent(CEDSetupGuide::kInstallButton, kSkinEventClick, nullptr); },
                      [&] {
                        auto* tip = NewestPage<CEDToolTips>();
                        ASSERT_NE(tip, nullptr);
                        balloon = tip->WindowHandle();
                        balloon_visible = ::IsWindowVisible(balloon) != FALSE;
                        ::SetFocus(install);
                        ::PostMessageW(install, WM_KEYDOWN, VK_RETURN, 0x001C0001);
                      },
                      150);
  EXPECT_LT(::GetTickCount64() - start, 1800u);  // closed by the key, not the timer
  EXPECT_TRUE(balloon_visible);
  EXPECT_EQ(RecordingTips::Errors(), InputError(397, 739));
  EXPECT_EQ(PageCount(), pages_before + 1);  // one balloon
  auto* tip = NewestPage<CEDToolTips>();
  ASSERT_NE(tip, nullptr);
  // Pointing at the folder box: 20 right of its left edge, at its bottom.
  RECT box_rect = {};
  root()->FindControl(CEDSetupGuide::kFolderBox, 1)->GetRect(&box_rect);
  POINT point = {box_rect.left + 20, box_rect.bottom};
  ::ClientToScreen(wizard, &point);
  EXPECT_EQ(tip->x(), point.x);
  EXPECT_EQ(tip->y(), point.y);

  // The key handed on reaches the wizard's window and clicks nothing.
  EXPECT_TRUE(zem::ui::testing::PumpUntil([&] { return !::IsWindow(balloon); }));
  zem::ui::testing::DrainMessages();
  bool reached = false;
  for (const auto& key : page->keys) reached = reached || (key.first == wizard && key.second == VK_RETURN);
  EXPECT_TRUE(reached);
  EXPECT_EQ(RecordingTips::Errors().size(), 1u);
  EXPECT_EQ(PageCount(), pages_before + 1);
  ::DestroyWindow(wizard);
}

}  // namespace
}  // namespace zem::ui::pages
