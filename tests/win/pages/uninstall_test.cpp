// The removal page on the real skin engine: the percent table and its
// display rule, the done view on the registry report, the close answer of
// each view, the worker's configuration in confirmed, silent and unattended
// runs (HKLM redirected to a scratch key for the recorded install folder),
// the running-client prompt, and unattended runs with the real worker on
// scratch folders. Where a test replaces the worker it records the start
// and the page's configuration instead.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/uninstall_app.h"
#include "pages/page_support.h"
#include "pages/setup_retry.h"
#include "pages/setup_uninstall.h"
#include "pages_test_support.h"
#include "run/win/run_context.h"
#include "system/install_marker.h"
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
using testing::ScratchHklm;
using testing::SetRegisteredUninstaller;
using zem::test::Exists;
using zem::test::ScratchFolder;
using zem::test::WriteBytes;

class UninstallPageTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    ASSERT_TRUE(hklm_.ok());
    testing::OverridePageWith<AnsweringRetry>(CEDSetupRetry::kPageId);
    AnsweringRetry::Modes().clear();
    main_dialog_ = std::make_unique<zem::ui::testing::RecordingWindow>();
    testing::Session().SetMainDialog(main_dialog_->hwnd());
  }
  void TearDown() override {
    window_ = nullptr;
    window_ref_.Reset();
    zem::ui::testing::DrainMessages();
    testing::Session().SetMainDialog(nullptr);
    main_dialog_.reset();
    PagesTest::TearDown();
  }

  // The folder the uninstaller program would hand the page.
  void UseUninstallFolder(const std::wstring& folder) { Context().uninstall_folder = folder; }

  ProgressCounters& Counters() { return Session().removal_counters(); }
  // A new run in the same test: fresh counters and actions.
  void NewRun() {
    Counters() = ProgressCounters();
    Machine().ForgetActions();
  }

  // Opens the page with |call| ("NOSHOW", "NODeleteTemp") sent before the
  // window is made, as the uninstaller program does.
  CEDSetupUninstall* Open(const wchar_t* call = nullptr) {
    window_ref_ = OpenPageWindow(CEDSetupUninstall::kLayout, CEDSetupUninstall::kPageId);
    window_ = window_ref_.Get();
    if (!window_) return nullptr;
    if (call) InvokePage(window_, MakeNamedCall(call, nullptr, {L""}).Get());
    return NewestPage<CEDSetupUninstall>();
  }
  // Opens it and creates its window (shown), which decorates it.
  CEDSetupUninstall* OpenAndDecorate(const wchar_t* call = nullptr) {
    CEDSetupUninstall* page = Open(call);
    if (!page || !CreateAndShowPage(window_, true)) return nullptr;
    return page;
  }

  // Hands the page one record the way the worker delivers it: a posted
  // code on the heap (the page frees it), a sent one owned here.
  void Feed(CEDSetupUninstall* page, int code, int value = 1, const std::wstring& text = L"") {
    // The uninstall worker posts its reports; folder removal sends the
    // per-file 113 and 114.
    testing::FeedSetupMsg(&page->run(), code != setup_msgs::kMsgFileRemoved && code != setup_msgs::kMsgFileRemovedAlt,
                          code, value, text);
  }

  // Whether a quit reached the main dialog (no pumping of its own).
  bool QuitPosted() {
    for (const auto& m : main_dialog_->Filter(setup_msgs::WM_SETUP_CMD)) {
      if (m.wparam == setup_msgs::kCmdQuit) return true;
    }
    return false;
  }
  std::vector<LPARAM> QuitReasons() {
    zem::ui::testing::DrainMessages();
    std::vector<LPARAM> reasons;
    for (const auto& m : main_dialog_->Filter(setup_msgs::WM_SETUP_CMD)) {
      if (m.wparam == setup_msgs::kCmdQuit) reasons.push_back(m.lparam);
    }
    return reasons;
  }

  HWND Hwnd() { return window_ ? window_->GetHwnd() : nullptr; }
  ISkinView* root() { return RootView(window_); }
  std::wstring Item() { return ControlText(root(), CEDSetupUninstall::kCurrentItemText); }
  std::wstring Header() { return ControlText(root(), CEDSetupUninstall::kHeaderText); }
  int Bar() { return ProgressPosition(root(), CEDSetupUninstall::kProgressBar); }
  std::wstring Label() { return ControlText(root(), CEDSetupUninstall::kPercentText); }
  void Tick(int id) {
    ISkinView* box = root()->FindControl(id, 1);
    ASSERT_NE(box, nullptr);
    box->SetState(box->GetState() | kSkinStateTicked);
  }
  // The answer of a title-bar close: the flag (1 lets the window close).
  int CloseFlag(CEDSetupUninstall* page) {
    BYTE flag = 1;
    EXPECT_EQ(page->OnEvent(0, kSkinEventCloseRequest, &flag), kPageNotHandled);
    return flag;
  }

  ScratchHklm hklm_;
  ScratchFolder install_{L"zem uninstall page install"};
  std::unique_ptr<zem::ui::testing::RecordingWindow> main_dialog_;
  zem::win::ComPtr<ISkinWindow> window_ref_;  // released before the engine
  ISkinWindow* window_ = nullptr;
};

TEST(UninstallFolders, ModuleFolderAndFolderComparison) {
  EXPECT_EQ(UninstallModuleFolder(L"C:\\Program Files\\ZEM\\"), L"C:\\Program Files\\ZEM");
  wchar_t exe[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring own(exe);
  EXPECT_EQ(UninstallModuleFolder(L""), own.substr(0, own.rfind(L'\\')));

  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } cases[] = {
      {L"C:\\Program Files\\ZEM", L"c:\\program files\\zem", true},
      {L"C:\\Program Files\\ZEM\\", L"C:\\Program Files\\ZEM", true},
      {L"C:\\Program Files\\ZEM", L"C:\\Program Files\\ZEM2", false},
      {L"C:\\Users\\me\\AppData\\Local\\Temp", L"C:\\Program Files\\ZEM", false},
      {L"C:\\Program Files\\ZEM", L"", false},
      {L"", L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFolder(c.a, c.b), c.same) << c.a << L" / " << c.b;
}

// An uninstall page whose window is gone before it can be shown, as when
// the system refuses one more window.
class VanishingUninstall : public CEDSetupUninstall {
 public:
  using CEDSetupUninstall::CEDSetupUninstall;
  void InitDecorate() override { ::DestroyWindow(WindowHandle()); }
};

// The uninstaller learns of it, attended or silent, and ends the run
// (1603) instead of waiting behind its hidden dialog.
TEST_F(UninstallPageTest, AnUninstallPageWithoutAWindowIsReported) {
  testing::OverridePageWith<VanishingUninstall>(CEDSetupUninstall::kPageId);
  for (int no_show : {0, 1}) {
    app::UninstallFlags flags;
    flags.no_show = no_show;
    EXPECT_FALSE(app::OpenUninstallPage(testing::Session(), main_dialog_->hwnd(), flags)) << no_show;
  }
}

// Removing 280 files: unregistration gives 3, file k gives k / 28 + 3; the
// item and the bar change when the percent rises or at every 10th report.
TEST_F(UninstallPageTest, TwoHundredEightyFiles) {
  CEDSetupUninstall* page = Open();
  ASSERT_NE(page, nullptr);
  const std::wstring dll = install_.Join(L"GlyphMotion.dll");
  Feed(page, setup_msgs::kMsgDllUnregistered, 1, dll);
  EXPECT_EQ(Counters().last_percent, 3);
  EXPECT_EQ(Bar(), 3);
  EXPECT_EQ(Label(), L"3%");
  EXPECT_EQ(Item(), L"反注册DLL文件" + dll);

  for (int k = 1; k <= 280; ++k) {
    std::wstring file = L"file" + std::to_wstring(k) + L".dat";
    Feed(page, setup_msgs::kMsgFileRemoved, 0, file);
    ASSERT_EQ(Counters().last_percent, k / 28 + 3) << k;
    if (k <= 27) {
      ASSERT_EQ(Counters().last_percent, 3) << k;
    }
    if (k == 9) {
      EXPECT_EQ(Item(), L"反注册DLL文件" + dll);
    } else if (k == 10 || k == 11) {
      EXPECT_EQ(Item(), L"file10.dat") << k;  // the 10th is shown, the 11th is not
    } else if (k == 28) {
      EXPECT_EQ(Item(), L"file28.dat");  // the percent rose
    }
  }
  EXPECT_EQ(Counters().last_percent, 13);
  EXPECT_EQ(Bar(), 13);
  EXPECT_EQ(Counters().deletions, 280);

  // A late unregistration report at a multiple of 10 is shown although it
  // is lower.
  Feed(page, setup_msgs::kMsgDllUnregistered, 1, dll);
  EXPECT_EQ(Bar(), 3);
  EXPECT_EQ(Counters().last_percent, 3);

  Feed(page, setup_msgs::kMsgShortcutRemoved, 1, L"桌面快捷方式");
  EXPECT_EQ(Bar(), 98);
  EXPECT_EQ(Item(), L"正在删除：桌面快捷方式");
  EXPECT_EQ(page->step(), 1);
  Feed(page, setup_msgs::kMsgRegistryRemoved, 1, L"注册表信息");
  EXPECT_EQ(Bar(), 100);
  EXPECT_EQ(Label(), L"100%");
  EXPECT_EQ(Item(), L"正在删除：注册表信息");
  EXPECT_EQ(page->step(), 3);
  EXPECT_EQ(Header(), L"您成功卸载Nubiset,谢谢使用！");
  EXPECT_FALSE(page->run().auto_finish());  // an attended run waits for Finish

  // An unknown code at a multiple of 10 empties the item and the bar.
  for (int k = 281; k <= 290; ++k) Feed(page, setup_msgs::kMsgFileRemoved, 0, L"x");
  Feed(page, 999);
  EXPECT_EQ(Bar(), 0);
  EXPECT_EQ(Item(), L"");
  EXPECT_EQ(page->step(), 3);
}

// A confirmed removal with the user information: the OK click takes the
// box, shows the progress view and starts the worker 500 ms later; the
// title-bar close is refused meanwhile; the registry report brings the done
// view whether the profile reports come before or after it; then the close
// (or Finish) quits with 120.
TEST_F(UninstallPageTest, ConfirmedRemovalWithTheUserInformation) {
  SetRegisteredUninstaller(L"\"" + install_.Join(L"uninst.exe") + L"\"");
  UseUninstallFolder(install_.path());
  struct Case {
    bool profile_first;
    bool finish_button;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile_first ? "114 before 108" : "114 after 108");
    NewRun();
    main_dialog_->Clear();
    CEDSetupUninstall* page = OpenAndDecorate();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->unattended());
    EXPECT_FALSE(page->run().outside_install_folder());
    EXPECT_EQ(page->run().module_folder(), install_.path());
    EXPECT_EQ(page->step(), 1);
    EXPECT_EQ(Header(), L"欢迎使用Nubiset");
    EXPECT_TRUE(Machine().actions.empty());

    Tick(CEDSetupUninstall::kDeleteUserInfoBox);
    page->OnEvent(CEDSetupUninstall::kOkButton, kSkinEventClick, nullptr);
    EXPECT_EQ(page->step(), 2);
    EXPECT_TRUE(page->run().delete_user_info());
    EXPECT_TRUE(Machine().actions.empty());  // not before the timer
    EXPECT_EQ(CloseFlag(page), 0);
    ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return !Machine().actions.empty(); }));
    EXPECT_EQ(Machine().actions, std::vector<std::wstring>{L"worker"});
    const UninstallWorkerJob& job = Machine().uninstall_job;
    EXPECT_EQ(job.report_to, Hwnd());
    EXPECT_EQ(job.folder, install_.path());
    EXPECT_TRUE(job.remove_profile);
    EXPECT_TRUE(job.remove_shortcuts_and_registry);
    EXPECT_FALSE(job.skip_unregistration);
    EXPECT_EQ(CloseFlag(page), 0);

    for (int k = 1; k <= 5; ++k) Feed(page, setup_msgs::kMsgFileRemoved, 0, L"f" + std::to_wstring(k));
    if (c.profile_first) {
      Feed(page, setup_msgs::kMsgFileRemovedAlt, 0, L"a.dat");
      EXPECT_EQ(Counters().last_percent, 99);
      EXPECT_EQ(Item(), L"正在删除日志文件：a.dat");
      EXPECT_EQ(page->step(), 2);
    }
    // 108 through the page's window, as the worker posts it.
    ASSERT_TRUE(setup_msgs::PostSetupMsg(Hwnd(), setup_msgs::kMsgRegistryRemoved, 1, L"注册表信息"));
    ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return page->step() == 3; }));
    EXPECT_EQ(Header(), L"您成功卸载Nubiset,谢谢使用！");
    if (!c.profile_first) {
      for (int i = 0; i < 12; ++i) Feed(page, setup_msgs::kMsgFileRemovedAlt, 0, L"b.dat");
      EXPECT_EQ(page->step(), 3);
      EXPECT_EQ(Header(), L"您成功卸载Nubiset,谢谢使用！");
    }
    EXPECT_TRUE(QuitReasons().empty());
    if (c.finish_button) {
      page->OnEvent(CEDSetupUninstall::kFinishButton, kSkinEventClick, nullptr);
      EXPECT_FALSE(::IsWindowVisible(Hwnd()));
    } else {
      EXPECT_EQ(CloseFlag(page), 1);
    }
    EXPECT_EQ(QuitReasons(), std::vector<LPARAM>{setup_msgs::kQuitUninstalledWithData});
    ::DestroyWindow(Hwnd());
  }
}

// Cancel, or the close at the confirm view, quits with 117; nothing starts.
TEST_F(UninstallPageTest, CancelAtTheConfirmView) {
  SetRegisteredUninstaller(L"\"" + install_.Join(L"uninst.exe") + L"\"");
  UseUninstallFolder(install_.path());
  for (bool button : {true, false}) {
    main_dialog_->Clear();
    CEDSetupUninstall* page = OpenAndDecorate();
    ASSERT_NE(page, nullptr);
    if (button) {
      page->OnEvent(CEDSetupUninstall::kCancelButton, kSkinEventClick, nullptr);
      EXPECT_FALSE(::IsWindowVisible(Hwnd()));
    } else {
      EXPECT_EQ(CloseFlag(page), 1);
    }
    EXPECT_EQ(QuitReasons(), std::vector<LPARAM>{setup_msgs::kQuitAbandoned});
    zem::ui::testing::PumpUntil([] { return false; }, 700);  // past the start delay
    EXPECT_TRUE(Machine().actions.empty());
    EXPECT_EQ(page->step(), 1);
    ::DestroyWindow(Hwnd());
  }
}

// Unattended runs start when decorated and end 100 ms after the done view
// with 116. From the recorded install folder they remove shortcuts and
// registry but never the profile (even with the box ticked); from another
// folder they skip the unregistration and keep shortcuts and registry.
TEST_F(UninstallPageTest, UnattendedRunsConfigureTheWorkerAndQuitByThemselves) {
  ScratchFolder elsewhere(L"zem uninstall page elsewhere");
  std::wstring upper = install_.path();
  ::CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  struct Case {
    const char* what;
    const wchar_t* call;
    std::wstring registered;  // "UninstallString"; empty: no record
    std::wstring folder;      // the run context's uninstall folder
    bool outside;
    int shortcuts_and_registry;
    int skip_unregistration;
  } cases[] = {
      {"silent, recorded folder", L"NOSHOW", L"\"" + install_.Join(L"uninst.exe") + L"\"", install_.path(), false, 1,
       0},
      {"NODeleteTemp, recorded folder in other case", L"NODeleteTemp", upper + L"\\uninst.exe",
       install_.path() + L"\\", false, 1, 0},
      {"outside the recorded folder", nullptr, L"\"" + install_.Join(L"uninst.exe") + L"\"", elsewhere.path(), true, 0,
       1},
      {"silent, no record", L"NOSHOW", L"", install_.path(), true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewRun();
    main_dialog_->Clear();
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE");
    if (!c.registered.empty()) SetRegisteredUninstaller(c.registered);
    UseUninstallFolder(c.folder);
    CEDSetupUninstall* page = Open(c.call);
    ASSERT_NE(page, nullptr);
    Tick(CEDSetupUninstall::kDeleteUserInfoBox);
    ASSERT_TRUE(CreateAndShowPage(window_, true));
    EXPECT_NE(page->run().plan().kind, RemovalRunKind::kAttended);
    EXPECT_EQ(page->run().outside_install_folder(), c.outside);
    EXPECT_EQ(page->step(), 2);
    ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return !Machine().actions.empty(); }));
    const UninstallWorkerJob& job = Machine().uninstall_job;
    EXPECT_EQ(job.folder, UninstallModuleFolder(c.folder));
    EXPECT_FALSE(job.remove_profile);
    EXPECT_EQ(job.remove_shortcuts_and_registry ? 1 : 0, c.shortcuts_and_registry);
    EXPECT_EQ(job.skip_unregistration ? 1 : 0, c.skip_unregistration);
    EXPECT_FALSE(page->run().delete_user_info());

    ASSERT_TRUE(setup_msgs::PostSetupMsg(Hwnd(), setup_msgs::kMsgRegistryRemoved, 1, L"x"));
    ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return QuitPosted(); }));
    EXPECT_EQ(page->step(), 3);
    EXPECT_TRUE(page->run().auto_finish());
    EXPECT_EQ(QuitReasons(), std::vector<LPARAM>{setup_msgs::kQuitFinished});
    EXPECT_FALSE(::IsWindowVisible(Hwnd()));
    ::DestroyWindow(Hwnd());
  }
}

// A worker that cannot start would leave the page on the progress view,
// which refuses to close, for ever: the run ends as failed instead (quit
// reason 0, exit code 1603), attended or silent.
TEST_F(UninstallPageTest, AWorkerThatCannotStartEndsTheRunAsFailed) {
  SetRegisteredUninstaller(L"\"" + install_.Join(L"uninst.exe") + L"\"");
  UseUninstallFolder(install_.path());
  Machine().worker_fails = true;
  for (const wchar_t* call : {static_cast<const wchar_t*>(nullptr), L"NOSHOW"}) {
    SCOPED_TRACE(call ? "silent" : "attended");
    main_dialog_->Clear();
    CEDSetupUninstall* page = OpenAndDecorate(call);
    ASSERT_NE(page, nullptr);
    if (!call) page->OnEvent(CEDSetupUninstall::kOkButton, kSkinEventClick, nullptr);
    ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return QuitPosted(); }));
    EXPECT_EQ(Machine().actions.back(), L"worker");
    EXPECT_EQ(QuitReasons(), std::vector<LPARAM>{setup_msgs::kQuitPlainClose});
    EXPECT_FALSE(::IsWindowVisible(Hwnd()));
    ::DestroyWindow(Hwnd());
  }
}

// A running client: the page asks ("Uninstall_Runing"); declining quits
// with 117 and starts nothing, accepting ends the client and goes on.
TEST_F(UninstallPageTest, RunningClientPrompt) {
  SetRegisteredUninstaller(L"\"" + install_.Join(L"uninst.exe") + L"\"");
  UseUninstallFolder(install_.path());
  struct Case {
    int answer;
    std::vector<std::wstring> actions;
    int step;
    std::vector<LPARAM> quits;
  } cases[] = {
      {kPromptDecline, {}, 1, {setup_msgs::kQuitAbandoned}},
      {kPromptConfirm, {L"end client", L"worker"}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    main_dialog_->Clear();
    AnsweringRetry::Modes().clear();
    AnsweringRetry::Answer() = c.answer;
    CEDSetupUninstall* page = OpenAndDecorate();
    ASSERT_NE(page, nullptr);
    Machine().client_running = true;
    page->OnEvent(CEDSetupUninstall::kOkButton, kSkinEventClick, nullptr);
    EXPECT_EQ(AnsweringRetry::Modes(), std::vector<int>{CEDSetupRetry::kModeUninstallClientRunning});
    EXPECT_EQ(page->step(), c.step);
    zem::ui::testing::PumpUntil([&] { return Machine().actions.size() >= c.actions.size() && !c.actions.empty(); }, 1500);
    EXPECT_EQ(Machine().actions, c.actions);
    EXPECT_EQ(QuitReasons(), c.quits);
    EXPECT_EQ(::IsWindowVisible(Hwnd()) == FALSE, !c.quits.empty());
    ::DestroyWindow(Hwnd());
  }
}

// A silent removal has nobody to ask: a running client is closed without
// the prompt, and the removal goes on.
TEST_F(UninstallPageTest, SilentRemovalClosesARunningClientWithoutAsking) {
  SetRegisteredUninstaller(L"\"" + install_.Join(L"uninst.exe") + L"\"");
  UseUninstallFolder(install_.path());
  AnsweringRetry::Modes().clear();
  Machine().client_running = true;
  CEDSetupUninstall* page = Open(L"NOSHOW");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(CreateAndShowPage(window_, false));
  EXPECT_TRUE(AnsweringRetry::Modes().empty());
  EXPECT_TRUE(zem::ui::testing::PumpUntil([&] { return Machine().actions.size() >= 2; }, 1500));
  EXPECT_EQ(Machine().actions, (std::vector<std::wstring>{L"end client", L"worker"}));
  ::DestroyWindow(Hwnd());
}

// Unattended runs from a folder other than the recorded one, with the real
// worker: an installation there that an install marked as its own (a
// handset's folder) is emptied (the uninstaller stays); a folder that holds
// the client but is not marked, and one that holds only a copy of
// uninst.exe among the user's files, are left untouched (the worker says
// it refused them); every run reaches the done view and quits with 116.
TEST_F(UninstallPageTest, RealWorkerOutsideTheRecordedFolder) {
  Machine().real_workers = true;
  SetRegisteredUninstaller(L"\"" + install_.Join(L"uninst.exe") + L"\"");
  struct Case {
    const char* what;
    std::vector<const wchar_t*> files;
    bool marked;
    bool emptied;
  } cases[] = {
      {"a marked installation", {L"ZEM.exe", L"build.ini", L"uninst.exe", L"Rovik.exe"}, true, true},
      {"the client, not marked", {L"ZEM.exe", L"build.ini", L"uninst.exe", L"Rovik.exe"}, false, false},
      {"the user's downloads", {L"uninst.exe", L"letter.txt", L"holiday.jpg"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewRun();
    main_dialog_->Clear();
    ScratchFolder folder(L"zem uninstall page real");
    for (const wchar_t* file : c.files) ASSERT_TRUE(WriteBytes(folder.Join(file), "x"));
    if (c.marked) {
      ASSERT_TRUE(system::WriteInstallMarker(folder.path()));
    }
    UseUninstallFolder(folder.path());
    CEDSetupUninstall* page = OpenAndDecorate();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->run().outside_install_folder());
    ASSERT_TRUE(zem::ui::testing::PumpUntil([&] { return QuitPosted(); }, 10000));
    EXPECT_EQ(QuitReasons(), std::vector<LPARAM>{setup_msgs::kQuitFinished});
    EXPECT_EQ(page->step(), 3);
    // A refused folder is known once the last report is in; the program
    // turns it into 1603.
    EXPECT_EQ(page->run().folder_refused(), !c.emptied);
    for (const wchar_t* file : c.files) {
      bool kept = !c.emptied || std::wstring(file) == L"uninst.exe";
      EXPECT_EQ(Exists(folder.Join(file)), kept) << file;
    }
    EXPECT_TRUE(Exists(folder.path()));
    EXPECT_TRUE(Exists(install_.path()));
    ::DestroyWindow(Hwnd());
  }
}

}  // namespace
}  // namespace zem::ui::pages
