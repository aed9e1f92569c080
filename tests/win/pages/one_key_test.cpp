// The one-click page's handling of setup messages, fed with records as the
// workers deliver them: the percent table and its display rule, the
// incremental steps, the retry prompt for a file in use, completions held
// while the cancel prompt is open, and the unattended end. The page's
// machine actions (DLLs, files, runtime, install worker, client, links)
// are recorded instead of done.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf.h"
#include "pages/page_support.h"
#include "pages/setup_cancel.h"
#include "pages/setup_failure.h"
#include "pages/setup_one_key.h"
#include "pages/setup_retry.h"
#include "pages_test_support.h"
#include "run/win/run_context.h"
#include "run/win/run_session.h"
#include "run/win/tray_icon.h"
#include "tests/win/common/scratch_folder.h"
#include "tests/win/ui/test_window.h"

namespace zem::ui::pages {
namespace {

using testing::AnsweringRetry;
using testing::Context;
using testing::Machine;
using testing::Session;
using testing::ControlText;
using testing::NewestPage;
using testing::PagesTest;
using testing::ProgressPosition;
using testing::RootView;
using testing::RunWithActionInside;
using testing::ShellCalls;

class OneKeyTest : public PagesTest {
 protected:
  // Our reference to the window goes before the engine does.
  void TearDown() override {
    window_ = nullptr;
    window_ref_.Reset();
    PagesTest::TearDown();
  }

  void SetUp() override {
    PagesTest::SetUp();
    // The install folders named here exist (as the welcome page leaves an
    // earlier installation's); none is made on the disk.
    Machine().real_folders = false;
    testing::OverridePageWith<AnsweringRetry>(CEDSetupRetry::kPageId);
    AnsweringRetry::Files().clear();
  }

  void UseConfig(int adds, int deletes, std::vector<std::wstring> registers = {},
                 std::vector<std::wstring> unregisters = {}) {
    config::InstallConfig& conf = Context().install_config;
    conf.mode = L"1";
    conf.add_list.clear();
    conf.delete_list.clear();
    for (int i = 1; i <= adds; ++i) conf.add_list.push_back(L"add" + std::to_wstring(i) + L".dll");
    for (int i = 1; i <= deletes; ++i) conf.delete_list.push_back(L"old\\del" + std::to_wstring(i));
    conf.add_count = adds;
    conf.delete_count = deletes;
    conf.register_list = std::move(registers);
    conf.unregister_list = std::move(unregisters);
  }

  // A new run in the same test: fresh counters and actions.
  void NewRun() {
    Session().install_counters() = ProgressCounters();
    Machine().ForgetActions();
  }

  // Opens the page; |call| (with |folder|) as the welcome page would send it.
  CEDSetupOneKey* Open(const wchar_t* call = nullptr, const std::wstring& folder = L"") {
    window_ref_ = OpenPageWindow(CEDSetupOneKey::kLayout, CEDSetupOneKey::kPageId);
    window_ = window_ref_.Get();
    if (!window_) return nullptr;
    if (!folder.empty()) Machine().AddExistingFolder(folder);
    if (call) InvokePage(window_, MakeNamedCall(call, nullptr, {folder.c_str()}).Get());
    return NewestPage<CEDSetupOneKey>();
  }

  // An unattended run (|call| into |folder|) shown, its extraction
  // request let go and its main dialog's commands forgotten; then its
  // extraction of one file ended well when |extracted|.
  CEDSetupOneKey* StartUnattended(const wchar_t* call, const std::wstring& folder,
                                  zem::ui::testing::RecordingWindow& main_dialog, bool extracted) {
    NewRun();
    CEDSetupOneKey* page = Open(call, folder);
    if (!page || !CreateAndShowPage(window_, false)) return nullptr;
    zem::ui::testing::DrainMessages();
    for (const auto& m : main_dialog.Filter(setup_msgs::WM_SETUP_CMD)) {
      if (m.wparam == setup_msgs::kCmdExtract) delete reinterpret_cast<setup_msgs::ExtractRequest*>(m.lparam);
    }
    main_dialog.Clear();
    if (extracted) {
      Feed(page, setup_msgs::kMsgExtractStarted);
      Feed(page, setup_msgs::kMsgExtractFile, 1, L"file1.dat");
      Feed(page, setup_msgs::kMsgExtractEnded, 1);
    }
    return page;
  }

  // Hands the page one record the way its sender would: a posted code on
  // the heap (the page frees it), a sent one owned here. Returns handled.
  int Feed(CEDSetupOneKey* page, int code, int value = 1, const std::wstring& text = L"") {
    // The extraction worker posts its start and end; every other code the
    // page sees here is sent (by a worker or by the page itself).
    return testing::FeedSetupMsg(&page->run(), code == setup_msgs::kMsgExtractStarted || code == setup_msgs::kMsgExtractEnded, code, value, text);
  }

  ISkinView* root() { return RootView(window_); }
  ProgressCounters& Counters() { return Session().install_counters(); }
  std::wstring Status() { return ControlText(root(), CEDSetupOneKey::kStatusText); }
  int Bar() { return ProgressPosition(root(), CEDSetupOneKey::kProgressBar); }
  std::wstring Label() { return ControlText(root(), CEDSetupOneKey::kPercentText); }

  zem::win::ComPtr<ISkinWindow> window_ref_;  // released before the engine
  ISkinWindow* window_ = nullptr;
};

std::wstring File(int k) { return L"file" + std::to_wstring(k) + L".dat"; }

// The 114s the page posted: their requests are freed as the main dialog
// would free them.
void FreeExtractRequests(zem::ui::testing::RecordingWindow& main_dialog) {
  for (const auto& m : main_dialog.Filter(setup_msgs::WM_SETUP_CMD)) {
    if (m.wparam == setup_msgs::kCmdExtract) delete reinterpret_cast<setup_msgs::ExtractRequest*>(m.lparam);
  }
}

// The commands the main dialog got, as (command, argument).
std::vector<std::pair<WPARAM, LPARAM>> CommandsTo(zem::ui::testing::RecordingWindow& main_dialog) {
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  for (const auto& m : main_dialog.Filter(setup_msgs::WM_SETUP_CMD)) commands.push_back({m.wparam, m.lparam});
  return commands;
}

const std::vector<std::pair<WPARAM, LPARAM>> kQuitAsFailed = {
    {setup_msgs::kCmdQuit, static_cast<LPARAM>(setup_msgs::kQuitPlainClose)}};

// A normal run of 56 files, its display rule, and the finish view at 100.
TEST_F(OneKeyTest, NormalRunOfFiftySixFiles) {
  CEDSetupOneKey* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->step(), 1);

  Feed(page, setup_msgs::kMsgExtractStarted);
  EXPECT_EQ(Counters().last_percent, 1);
  EXPECT_EQ(Bar(), 1);
  EXPECT_EQ(Label(), L"1%");
  EXPECT_EQ(Status(), L"开始解压缩安装包...");

  for (int k = 1; k <= 56; ++k) {
    Feed(page, setup_msgs::kMsgExtractFile, 1, File(k));
    int expected = k < 56 ? 1 : 2;
    ASSERT_EQ(Counters().last_percent, expected) << k;
    if (k == 9) {
      EXPECT_EQ(Status(), L"开始解压缩安装包...");
    } else if (k == 20 || k == 21) {
      // The 20th file is shown at the same percent, the 21st is not.
      EXPECT_EQ(Status(), L"抽取：file20.dat") << k;
    }
  }
  EXPECT_EQ(Status(), L"抽取：file56.dat");  // the percent rose
  EXPECT_EQ(Bar(), 2);
  EXPECT_EQ(Session().tray_icon().percent(), 2);

  struct Step {
    int code;
    std::wstring text;
    int percent;
    std::wstring status;
  } steps[] = {
      {setup_msgs::kMsgExtractEnded, L"", 97, L"文件复制完成"},
      {setup_msgs::kMsgRegistryWritten, L"uninstall相关注册表信息", 98, L"注册表：uninstall相关注册表信息写入完成"},
      {setup_msgs::kMsgDllRegistered, L"C:\\Program Files\\ZEM\\GlyphMotion.dll", 99,
       L"DLL文件C:\\Program Files\\ZEM\\GlyphMotion.dll注册完成"},
      {setup_msgs::kMsgShortcutCreated, L"程序组快捷方式", 100, L"快捷方式程序组快捷方式创建完成"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(page->step(), 1) << s.code;
    Feed(page, s.code, 1, s.text);
    EXPECT_EQ(Counters().last_percent, s.percent);
    EXPECT_EQ(Bar(), s.percent);
    EXPECT_EQ(Label(), std::to_wstring(s.percent) + L"%");
    EXPECT_EQ(Status(), s.status);
  }
  EXPECT_EQ(page->step(), 2);
  // No native window: the finish steps were not run.
  EXPECT_TRUE(Machine().actions.empty());
  EXPECT_EQ(page->run().end_action(), InstallRun::EndAction::kNothing);
}

TEST_F(OneKeyTest, AReportHandledBeforeTheStartReportAndUnknownCodes) {
  CEDSetupOneKey* page = Open();
  ASSERT_NE(page, nullptr);
  // A sent 104 may overtake the posted 103.
  Feed(page, setup_msgs::kMsgExtractFile, 1, File(1));
  Feed(page, setup_msgs::kMsgExtractStarted);
  EXPECT_EQ(Counters().last_percent, 1);
  EXPECT_EQ(Status(), L"抽取：file1.dat");
  for (int k = 2; k <= 10; ++k) Feed(page, setup_msgs::kMsgExtractFile, 1, File(k));
  // An unknown code at a multiple of 10 empties the line and the bar.
  Feed(page, 999);
  EXPECT_EQ(Bar(), 0);
  EXPECT_EQ(Status(), L"");
  EXPECT_EQ(Counters().last_percent, 0);
}

TEST_F(OneKeyTest, IncrementalPercentsFollowTheAddList) {
  struct Case {
    int adds;
    std::vector<int> percents;
    std::vector<bool> shown;
  } cases[] = {
      {4, {17, 31, 45, 59}, {true, true, true, true}},
      {118, {59, 1, 1}, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adds);
    NewRun();
    UseConfig(c.adds, 0);
    CEDSetupOneKey* page = Open(L"Incremental", L"C:\\Product");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->incremental());
    EXPECT_EQ(page->install_folder(), L"C:\\Product");
    EXPECT_TRUE(Session().tray_icon().install_mode());
    Feed(page, setup_msgs::kMsgExtractStarted);
    EXPECT_EQ(Counters().last_percent, 2);
    for (size_t i = 0; i < c.percents.size(); ++i) {
      int k = static_cast<int>(i) + 1;
      Feed(page, setup_msgs::kMsgExtractFile, 1, File(k));
      EXPECT_EQ(Counters().last_percent, c.percents[i]) << k;
      EXPECT_EQ(Status() == L"抽取：" + File(k), c.shown[i]) << k;
    }
  }
}

// InitDecorate of an incremental run with a native window: the unregister
// and delete steps report to the page itself before the extraction, then
// 105 registers the DLLs and sends 111 within its own handling.
TEST_F(OneKeyTest, IncrementalStepsAroundTheExtraction) {
  UseConfig(4, 80, {L"a.dll", L"sub\\b.dll"}, {L"old.dll"});
  zem::ui::testing::RecordingWindow owner;
  Session().tray_icon().SetOwner(owner.hwnd());
  // The main dialog takes the extraction request (without one the run
  // fails at once).
  zem::ui::testing::RecordingWindow main_dialog;
  testing::Session().SetMainDialog(main_dialog.hwnd());
  CEDSetupOneKey* page = Open(L"Incremental", L"C:\\Product\\");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(CreateAndShowPage(window_, false));  // decorates
  ASSERT_NE(window_->GetHwnd(), nullptr);
  zem::ui::testing::DrainMessages();
  FreeExtractRequests(main_dialog);
  main_dialog.Clear();

  ASSERT_EQ(Machine().actions.size(), 81u);
  EXPECT_EQ(Machine().actions[0], L"unregister C:\\Product\\old.dll");
  EXPECT_EQ(Machine().actions[1], L"delete C:\\Product\\old\\del1");
  EXPECT_EQ(Machine().actions[80], L"delete C:\\Product\\old\\del80");
  EXPECT_EQ(Counters().deletions, 80);
  // Before any file was extracted every report is shown, also falling ones.
  EXPECT_EQ(Counters().last_percent, 40);
  EXPECT_EQ(Bar(), 40);
  EXPECT_EQ(Status(), L"删除C:\\Product\\old\\del80");
  EXPECT_TRUE(Session().tray_icon().started());

  Machine().actions.clear();
  for (int k = 1; k <= 3; ++k) Feed(page, setup_msgs::kMsgExtractFile, 1, File(k));
  EXPECT_EQ(Counters().last_percent, 45);

  // 105 through the page's window, as the extraction worker posts it.
  ASSERT_TRUE(setup_msgs::PostSetupMsg(window_->GetHwnd(), setup_msgs::kMsgExtractEnded, 1, L""));
  EXPECT_TRUE(zem::ui::testing::PumpUntil([&] { return Counters().last_percent == 97; }));
  ASSERT_GE(Machine().actions.size(), 2u);
  EXPECT_EQ((std::vector<std::wstring>(Machine().actions.begin(), Machine().actions.begin() + 2)),
            (std::vector<std::wstring>{L"register C:\\Product\\a.dll", L"register C:\\Product\\sub\\b.dll"}));
  EXPECT_EQ(page->step(), 2);  // 111 came first and brought 100
  EXPECT_EQ(Counters().last_percent, 97);
  EXPECT_EQ(Bar(), 100);  // 97 is not shown: 3 files is no multiple of 10
  EXPECT_EQ(Status(), L"增量安装完成");

  // 10 ms later the unattended run ends: client started, tray removed.
  EXPECT_TRUE(zem::ui::testing::PumpUntil([&] { return page->run().quitting(); }));
  EXPECT_EQ(page->run().end_action(), InstallRun::EndAction::kFinish);
  EXPECT_EQ(Machine().actions.back(), L"launch C:\\Product\\\\ZEM.exe");
  EXPECT_FALSE(Session().tray_icon().started());
  EXPECT_EQ(ShellCalls().back().message, static_cast<DWORD>(NIM_DELETE));
  // Reports after the end are not acted on.
  Feed(page, setup_msgs::kMsgRegistryWritten, 1, L"x");
  EXPECT_EQ(Counters().last_percent, 97);
}

TEST_F(OneKeyTest, AFileInUseAsksAndRetriesOrGivesUpAtOneHundred) {
  zem::ui::testing::RecordingWindow main_dialog;
  testing::Session().SetMainDialog(main_dialog.hwnd());
  CEDSetupOneKey* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(CreateAndShowPage(window_, false));  // the run's timer needs the window
  zem::ui::testing::DrainMessages();
  FreeExtractRequests(main_dialog);
  main_dialog.Clear();
  Feed(page, setup_msgs::kMsgExtractStarted);
  for (int k = 1; k <= 4; ++k) Feed(page, setup_msgs::kMsgExtractFile, 1, File(k));
  std::wstring shown = Status();

  AnsweringRetry::Answer() = kPromptConfirm;
  EXPECT_EQ(Feed(page, setup_msgs::kMsgExtractFile, 0, L"busy.dll"), 1);
  EXPECT_EQ(AnsweringRetry::Files(), std::vector<std::wstring>{L"busy.dll"});
  EXPECT_EQ(Status(), shown);  // no display change
  EXPECT_FALSE(page->run().copy_failed());
  EXPECT_EQ(Counters().last_percent, 1);

  AnsweringRetry::Answer() = kPromptDecline;
  EXPECT_EQ(Feed(page, setup_msgs::kMsgExtractFile, 0, L"busy.dll"), 0);
  EXPECT_TRUE(page->run().copy_failed());
  EXPECT_EQ(Counters().last_percent, 100);
  EXPECT_EQ(Status(), L"抽取：busy.dll");

  // The product has a file missing: nothing is registered, no link made,
  // and the run ends unfinished (117: exit code 1602), never with 0.
  Feed(page, setup_msgs::kMsgExtractEnded, 1, L"");
  ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return page->run().quitting(); }));
  EXPECT_EQ(page->run().end_action(), InstallRun::EndAction::kCancel);
  for (const std::wstring& action : Machine().actions) {
    EXPECT_TRUE(action != L"worker" && action != L"shortcuts" && action != L"startup" &&
                action.rfind(L"launch", 0) != 0)
        << WideToUtf8(action);
  }
  zem::ui::testing::DrainMessages();
  auto quits = main_dialog.Filter(setup_msgs::WM_SETUP_CMD);
  FreeExtractRequests(main_dialog);
  ASSERT_FALSE(quits.empty());
  EXPECT_EQ(quits.back().wparam, static_cast<WPARAM>(setup_msgs::kCmdQuit));
  EXPECT_EQ(quits.back().lparam, setup_msgs::kQuitAbandoned);
}

// A completion that arrives while the cancel prompt is open is acted on
// once the user chooses to go on; confirming drops it and quits.
TEST_F(OneKeyTest, CompletionsHeldWhileTheCancelPromptIsOpen) {
  zem::ui::testing::RecordingWindow main_dialog;
  testing::Session().SetMainDialog(main_dialog.hwnd());
  struct Case {
    int answer;
    bool finished;
  } cases[] = {{kPromptDecline, true}, {kSkinModalClosed, true}, {kPromptConfirm, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    NewRun();
    CEDSetupOneKey* page = Open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(CreateAndShowPage(window_, false));
    HWND own = window_->GetHwnd();
    zem::ui::testing::DrainMessages();
    FreeExtractRequests(main_dialog);
    main_dialog.Clear();
    Feed(page, setup_msgs::kMsgExtractStarted);

    ISkinWindow* prompt_window = nullptr;
    RunWithActionInside([&] { page->OnEvent(CEDSetupOneKey::kCancelButton, kSkinEventClick, nullptr); },
                        [&] {
                          EXPECT_TRUE(page->run().prompt_open());
                          EXPECT_TRUE(setup_msgs::PostSetupMsg(own, setup_msgs::kMsgExtractEnded, 1, L""));
                          zem::ui::testing::DrainMessages();
                          setup_msgs::SendSetupMsg(own, setup_msgs::kMsgShortcutCreated, 1, L"desk");
                          EXPECT_EQ(page->step(), 1);  // not acted on yet
                          auto* cancel = NewestPage<CEDSetupCancel>();
                          ASSERT_NE(cancel, nullptr);
                          if (c.answer == kSkinModalClosed) {
                            cancel->CloseViaSysCommand();
                          } else {
                            cancel->EndModalWith(c.answer);
                          }
                          (void)prompt_window;
                        });
    EXPECT_FALSE(page->run().prompt_open());
    EXPECT_EQ(page->step() == 2, c.finished);
    EXPECT_EQ(page->run().quitting(), !c.finished);
    bool worker_started = std::find(Machine().actions.begin(), Machine().actions.end(), L"worker") != Machine().actions.end();
    EXPECT_EQ(worker_started, c.finished);
    zem::ui::testing::DrainMessages();
    std::vector<WPARAM> commands;
    for (const auto& m : main_dialog.Filter(setup_msgs::WM_SETUP_CMD)) commands.push_back(m.wparam);
    std::vector<WPARAM> expected = {setup_msgs::kCmdPause, setup_msgs::kCmdResume};
    if (!c.finished) expected.push_back(setup_msgs::kCmdQuit);
    EXPECT_EQ(commands, expected);
    main_dialog.Clear();
    ::DestroyWindow(own);
  }
}

TEST_F(OneKeyTest, CloseAtTheFinishViewFinishesAndLetsTheWindowClose) {
  CEDSetupOneKey* page = Open(L"Installed", L"D:\\Old Place");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->installed());
  Feed(page, setup_msgs::kMsgShortcutCreated, 1, L"desk");  // the finish view
  EXPECT_EQ(page->run().end_action(), InstallRun::EndAction::kNothing);  // attended run
  BYTE flag = 0;
  EXPECT_EQ(page->OnEvent(0, kSkinEventCloseRequest, &flag), kPageNotHandled);
  EXPECT_EQ(flag, 1);
  // The start-at-boot box is ticked in the layout.
  EXPECT_EQ(Machine().actions, (std::vector<std::wstring>{L"shortcuts", L"startup", L"delete D:\\Old Place\\build.ini"}));
  EXPECT_TRUE(page->run().quitting());
}

TEST_F(OneKeyTest, TryNowReadsTheLiveStartAtBootBox) {
  CEDSetupOneKey* page = Open();
  ASSERT_NE(page, nullptr);
  ISkinView* box = root()->FindControl(CEDSetupOneKey::kStartAtBootBox, 1);
  ASSERT_NE(box, nullptr);
  box->SetState(box->GetState() & ~kSkinStateTicked);
  Feed(page, setup_msgs::kMsgShortcutCreated, 1, L"desk");  // the finish view
  page->OnEvent(CEDSetupOneKey::kTryNowButton, kSkinEventClick, nullptr);
  ASSERT_EQ(Machine().actions.size(), 1u);
  EXPECT_EQ(Machine().actions[0].rfind(L"launch ", 0), 0u);
}

}  // namespace
}  // namespace zem::ui::pages

namespace zem::ui::pages {
namespace {

// Unattended runs end 10 ms after the finish view: finished runs with the
// steps of their kind and quit reason 116. A file an unattended run cannot
// write (a full drive, a file in use) has nobody to answer a retry prompt:
// the run ends at once as failed (quit reason 0, exit code 1603), before
// any install step.
TEST_F(OneKeyTest, UnattendedRunsEndByThemselves) {
  zem::ui::testing::RecordingWindow main_dialog;
  testing::Session().SetMainDialog(main_dialog.hwnd());
  zem::ui::testing::RecordingWindow owner;
  Session().tray_icon().SetOwner(owner.hwnd());
  const std::wstring folder = L"E:\\Phone Apps\\ZEM";
  struct Case {
    const wchar_t* call;
    bool copy_fails;
    std::vector<std::wstring> actions;
    std::vector<WPARAM> commands;  // after the extraction request
    LPARAM quit_reason;
  } cases[] = {
      {L"NOSHOW", false,
       {L"shortcuts", L"startup", L"launch " + folder + L"\\ZEM.exe", L"delete " + folder + L"\\build.ini"},
       {setup_msgs::kCmdQuit}, setup_msgs::kQuitFinished},
      {L"UsbPhone", false, {L"delete " + folder + L"\\build.ini", L"launch " + folder + L"\\ZEM.exe"},
       {setup_msgs::kCmdQuit}, setup_msgs::kQuitFinished},
      {L"NOSHOW", true, {}, {setup_msgs::kCmdQuit}, setup_msgs::kQuitPlainClose},
      {L"UsbPhone", true, {}, {setup_msgs::kCmdQuit}, setup_msgs::kQuitPlainClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.call) + (c.copy_fails ? L" copy fails" : L""));
    NewRun();
    CEDSetupOneKey* page = Open(c.call, folder);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(CreateAndShowPage(window_, false));
    zem::ui::testing::DrainMessages();
    auto commands = main_dialog.Filter(setup_msgs::WM_SETUP_CMD);
    ASSERT_EQ(commands.size(), 1u);
    ASSERT_EQ(commands[0].wparam, static_cast<WPARAM>(setup_msgs::kCmdExtract));
    auto* request = reinterpret_cast<setup_msgs::ExtractRequest*>(commands[0].lparam);
    EXPECT_EQ(request->folder, folder);
    EXPECT_EQ(request->window, window_->GetHwnd());
    delete request;  // as the main dialog does
    main_dialog.Clear();
    EXPECT_TRUE(Session().tray_icon().started());

    if (c.copy_fails) {
      AnsweringRetry::Answer() = kPromptConfirm;
      EXPECT_EQ(Feed(page, setup_msgs::kMsgExtractFile, 0, L"locked.dll"), 0);
      EXPECT_TRUE(AnsweringRetry::Files().empty()) << "an unattended run asked";
      EXPECT_EQ(page->step(), 1);
    } else {
      Feed(page, setup_msgs::kMsgShortcutCreated, 1, L"desk");
      EXPECT_EQ(page->step(), 2);
    }
    ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return page->run().quitting(); }));
    EXPECT_EQ(page->run().end_action(), c.copy_fails ? InstallRun::EndAction::kNothing : InstallRun::EndAction::kFinish);
    EXPECT_EQ(Machine().actions, c.actions);
    zem::ui::testing::DrainMessages();
    std::vector<WPARAM> sent;
    for (const auto& m : main_dialog.Filter(setup_msgs::WM_SETUP_CMD)) sent.push_back(m.wparam);
    EXPECT_EQ(sent, c.commands);
    EXPECT_EQ(main_dialog.Filter(setup_msgs::WM_SETUP_CMD).back().lparam, c.quit_reason);
    EXPECT_FALSE(Session().tray_icon().started());
    EXPECT_FALSE(::IsWindowVisible(window_->GetHwnd()));
    main_dialog.Clear();
    ::DestroyWindow(window_->GetHwnd());
  }
}

// An extraction that ends with 0 (or never started: the main dialog reports
// that as 105 with 0) leaves no product to register: no runtime, no install
// worker, no finish view. An attended run shows the failure notice, whose
// OK quits; an unattended one quits at once; both with reason 0 (exit code
// 1603), and the main dialog removes what was extracted.
TEST_F(OneKeyTest, AFailedExtractionEndsTheRunAsFailed) {
  zem::ui::testing::RecordingWindow main_dialog;
  testing::Session().SetMainDialog(main_dialog.hwnd());
  zem::ui::testing::RecordingWindow owner;
  Session().tray_icon().SetOwner(owner.hwnd());
  for (const wchar_t* call : {static_cast<const wchar_t*>(nullptr), L"NOSHOW", L"UsbPhone"}) {
    SCOPED_TRACE(call ? call : L"attended");
    NewRun();
    CEDSetupOneKey* page = Open(call, L"E:\\Phone Apps\\ZEM");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(CreateAndShowPage(window_, !call));
    zem::ui::testing::DrainMessages();
    FreeExtractRequests(main_dialog);
    main_dialog.Clear();
    Feed(page, setup_msgs::kMsgExtractStarted);
    Feed(page, setup_msgs::kMsgExtractFile, 1, File(1));
    bool notice_shown = false;
    RunWithActionInside([&] { Feed(page, setup_msgs::kMsgExtractEnded, 0); },
                        [&] {
                          auto* notice = NewestPage<CEDSetupFailure>();
                          if (!notice) return;
                          notice_shown = true;
                          notice->OnBtnOK();
                        });
    EXPECT_EQ(notice_shown, call == nullptr);
    EXPECT_TRUE(page->run().quitting());
    EXPECT_EQ(page->step(), 1);
    EXPECT_EQ(Machine().actions, std::vector<std::wstring>{});
    zem::ui::testing::DrainMessages();
    auto commands = main_dialog.Filter(setup_msgs::WM_SETUP_CMD);
    ASSERT_FALSE(commands.empty());
    for (const auto& m : commands) {
      EXPECT_EQ(m.wparam, static_cast<WPARAM>(setup_msgs::kCmdQuit));
      EXPECT_EQ(m.lparam, static_cast<LPARAM>(setup_msgs::kQuitPlainClose));
    }
    EXPECT_FALSE(::IsWindowVisible(window_->GetHwnd()));
    // Later reports change nothing.
    Feed(page, setup_msgs::kMsgShortcutCreated, 1, L"desk");
    EXPECT_EQ(page->step(), 1);
    main_dialog.Clear();
    ::DestroyWindow(window_->GetHwnd());
  }
}

// A file that cannot be written while the cancel prompt is open is not
// dropped: the page asks for it again (the paused worker writes it again
// once the run resumes) and asks nothing while the prompt is open.
// A record or COM registration that failed (the uninstall key could not be
// written, regsvr32 failed) does not stop the run, but a finished run then
// ends as failed (quit reason 0, exit code 1603) instead of 116.
TEST_F(OneKeyTest, AFailedRegistrationEndsAFinishedRunAsFailed) {
  zem::ui::testing::RecordingWindow main_dialog;
  testing::Session().SetMainDialog(main_dialog.hwnd());
  zem::ui::testing::RecordingWindow owner;
  Session().tray_icon().SetOwner(owner.hwnd());
  for (int32_t code : {setup_msgs::kMsgRegistryWritten, setup_msgs::kMsgDllRegistered}) {
    SCOPED_TRACE(code);
    CEDSetupOneKey* page = StartUnattended(L"NOSHOW", L"E:\\Phone Apps\\ZEM", main_dialog, true);
    ASSERT_NE(page, nullptr);
    Feed(page, code, 0, L"uninstall");
    EXPECT_TRUE(page->run().registration_failed());
    Feed(page, setup_msgs::kMsgShortcutCreated, 1, L"desk");
    ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return page->run().quitting(); }));
    zem::ui::testing::DrainMessages();
    EXPECT_EQ(CommandsTo(main_dialog), kQuitAsFailed);
    main_dialog.Clear();
    ::DestroyWindow(window_->GetHwnd());
  }
}

// The runtime's msiexec is waited for without blocking the page: while it
// runs the page's thread goes on handling messages, and one that never
// ends fails the run (1603) once the plan's limit has passed; the install
// worker never starts.
TEST_F(OneKeyTest, ARuntimeInstallThatNeverEndsFailsTheRunWithoutBlockingThePage) {
  zem::ui::testing::RecordingWindow main_dialog;
  testing::Session().SetMainDialog(main_dialog.hwnd());
  zem::ui::testing::RecordingWindow owner;
  Session().tray_icon().SetOwner(owner.hwnd());
  Machine().runtime_never_ends = true;
  CEDSetupOneKey* page = StartUnattended(L"NOSHOW", L"E:\\Phone Apps\\ZEM", main_dialog, false);
  ASSERT_NE(page, nullptr);
  InstallPlan plan = page->run().plan();
  for (PlannedStep& step : plan.steps) {
    if (step.step != InstallStep::kVcRuntime) continue;
    step.poll_ms = 20;
    step.limit_ms = 400;
  }
  page->run().SetPlan(plan);
  Feed(page, setup_msgs::kMsgExtractStarted);
  Feed(page, setup_msgs::kMsgExtractFile, 1, File(1));
  const ULONGLONG fed = ::GetTickCount64();
  Feed(page, setup_msgs::kMsgExtractEnded, 1);
  EXPECT_LT(::GetTickCount64() - fed, 300u) << "the page waited for msiexec";
  EXPECT_FALSE(page->run().quitting());
  EXPECT_EQ(Machine().actions, std::vector<std::wstring>{L"runtime"});
  ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return page->run().quitting(); }, 10000));
  EXPECT_GE(::GetTickCount64() - fed, 400u);
  EXPECT_EQ(Machine().actions, std::vector<std::wstring>{L"runtime"});  // no worker
  zem::ui::testing::DrainMessages();
  EXPECT_EQ(CommandsTo(main_dialog), kQuitAsFailed);
  ::DestroyWindow(window_->GetHwnd());
}

// An install folder that is a link, or that others may have filled, ends
// the run as failed before anything is extracted into it.
TEST_F(OneKeyTest, ARefusedInstallFolderEndsTheRunBeforeTheExtraction) {
  zem::ui::testing::RecordingWindow main_dialog;
  testing::Session().SetMainDialog(main_dialog.hwnd());
  zem::ui::testing::RecordingWindow owner;
  Session().tray_icon().SetOwner(owner.hwnd());
  Machine().refuse_folders = true;
  for (const wchar_t* call : {L"NOSHOW", L"UsbPhone"}) {
    SCOPED_TRACE(call);
    NewRun();
    CEDSetupOneKey* page = Open(call, L"E:\\Planted\\ZEM");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(CreateAndShowPage(window_, false));
    zem::ui::testing::DrainMessages();
    EXPECT_TRUE(page->run().quitting());
    EXPECT_EQ(Machine().actions, std::vector<std::wstring>{L"refuse E:\\Planted\\ZEM"});
    EXPECT_EQ(CommandsTo(main_dialog), kQuitAsFailed);  // no extraction asked for
    main_dialog.Clear();
    ::DestroyWindow(window_->GetHwnd());
  }
}

TEST_F(OneKeyTest, AFileThatFailsWhileTheCancelPromptIsOpenIsWrittenAgainLater) {
  zem::ui::testing::RecordingWindow main_dialog;
  testing::Session().SetMainDialog(main_dialog.hwnd());
  CEDSetupOneKey* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(CreateAndShowPage(window_, false));
  HWND own = window_->GetHwnd();
  zem::ui::testing::DrainMessages();
  FreeExtractRequests(main_dialog);
  Feed(page, setup_msgs::kMsgExtractStarted);
  int handled = -1;
  RunWithActionInside([&] { page->OnEvent(CEDSetupOneKey::kCancelButton, kSkinEventClick, nullptr); },
                      [&] {
                        handled = Feed(page, setup_msgs::kMsgExtractFile, 0, L"busy.dll");
                        auto* cancel = NewestPage<CEDSetupCancel>();
                        ASSERT_NE(cancel, nullptr);
                        cancel->EndModalWith(kPromptDecline);
                      });
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(AnsweringRetry::Files().empty());
  EXPECT_FALSE(page->run().copy_failed());
  EXPECT_FALSE(page->run().quitting());
  ::DestroyWindow(own);
}

}  // namespace
}  // namespace zem::ui::pages
