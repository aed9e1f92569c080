// The welcome page: where it looks for an earlier installation (HKLM
// redirected to a scratch key), the install buttons and the agreement box,
// the named call it hands the one-click page, and its decoration in
// incremental, declined and accepted removal runs, with the demo product's
// uninst.exe standing in for an earlier installation's uninstaller.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <memory>
#include <string>
#include <vector>

#include "app/run_mode.h"
#include "base/utf.h"
#include "pages/page_support.h"
#include "pages/setup_guide.h"
#include "pages/setup_index.h"
#include "pages_test_support.h"
#include "run/win/install_detect.h"
#include "run/win/tray_icon.h"
#include "system/product_names.h"
#include "system/program_files.h"
#include "tests/win/common/scratch_folder.h"
#include "tests/win/common/setup_module_files.h"
#include "tests/win/ui/stand_in_pages.h"
#include "tests/win/ui/test_window.h"

namespace zem::ui::pages {
namespace {

using testing::AnsweringRetry;
using testing::ControlState;
using testing::NewestPage;
using testing::PagesTest;
using testing::RootView;
using testing::ScratchHklm;
using testing::SetRegisteredUninstaller;
using zem::test::ScratchFolder;

std::wstring DemoUninstaller() {
  return zem::test::PathBesideExecutable(L"" ZEM_DEMO_PRODUCT_RELATIVE) + L"\\uninst.exe";
}

// The page, made directly, with the named calls the run-mode selection
// would send.
zem::win::ComPtr<CEDSetupIndex> NewIndex(RunSession& session,
                                         const std::vector<std::pair<std::wstring, std::wstring>>& calls) {
  auto page = zem::win::ComPtr<CEDSetupIndex>::Share(new CEDSetupIndex(session));
  for (const auto& [name, argument] : calls) {
    BSTR text = nullptr;
    MakeNamedCall(name.c_str(), nullptr, {argument.c_str()})->Serialize(&text);
    page->Invoke(text);
    ::SysFreeString(text);
  }
  return page;
}

TEST(SetupIndexNames, UninstallerNameIsRemovedEverywhere) {
  EXPECT_EQ(WithoutUninstallerName(L"C:\\Program Files\\ZEM\\uninst.exe"), L"C:\\Program Files\\ZEM");
  EXPECT_EQ(WithoutUninstallerName(L"D:\\a\\uninst.exe\\uninst.exe"), L"D:\\a");
  EXPECT_EQ(WithoutUninstallerName(L"D:\\uninst.exe.bak"), L"D:.bak");
  EXPECT_EQ(WithoutUninstallerName(L""), L"");
}

TEST(SetupIndexSearch, RegisteredPathThenDefaultFolderHandsetPathOnly) {
  testing::RecordingMachine machine;
  RunSession session(DefaultRunContext(), machine);
  ScratchHklm hklm;
  ASSERT_TRUE(hklm.ok());
  ScratchFolder registered(L"zem index registered");
  ScratchFolder phone(L"zem index phone folder");
  ASSERT_TRUE(zem::test::WriteBytes(registered.Join(L"uninst.exe"), "x"));
  const std::wstring default_path = machine.DefaultInstallFolder() + L"\\uninst.exe";
  const bool default_exists = zem::test::Exists(default_path);

  struct Case {
    const char* what;
    std::wstring registry;  // empty: no record
    std::vector<std::pair<std::wstring, std::wstring>> calls;
    bool phone_has_uninstaller;
    std::wstring expected_path;
    bool expected_found;
  } cases[] = {
      {"registered and present", L"\"" + registered.Join(L"uninst.exe") + L"\" /x", {}, false,
       registered.Join(L"uninst.exe"), true},
      {"registered but gone", L"\"" + registered.Join(L"gone\\uninst.exe") + L"\"", {}, false, default_path,
       default_exists},
      {"no record", L"", {{L"NOSHOW", L""}}, false, default_path, default_exists},
      {"handset with an uninstaller", registered.Join(L"uninst.exe"), {{L"UsbPhone", phone.path()}}, true,
       phone.Join(L"uninst.exe"), true},
      {"handset without one never falls back", registered.Join(L"uninst.exe"), {{L"UsbPhone", phone.path()}},
       false, phone.Join(L"uninst.exe"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE");
    if (!c.registry.empty()) SetRegisteredUninstaller(c.registry);
    if (c.phone_has_uninstaller) {
      ASSERT_TRUE(zem::test::WriteBytes(phone.Join(L"uninst.exe"), "x"));
    } else {
      ::DeleteFileW(phone.Join(L"uninst.exe").c_str());
    }
    auto page = NewIndex(session, c.calls);
    const InstallFacts facts = DetectInstallFacts(machine, session.context(), page->kind(), page->handset_folder());
    EXPECT_EQ(facts.earlier_uninstaller, c.expected_found ? c.expected_path : L"");
    EXPECT_EQ(facts.earlier_found(), c.expected_found);
  }
}

// The welcome page with the wait for an earlier uninstaller that the test
// chooses.
class TestIndex : public CEDSetupIndex {
 public:
  using CEDSetupIndex::CEDSetupIndex;
};

class SetupIndexTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    ASSERT_TRUE(hklm_.ok());
    // The one-click page is a stand-in that keeps the call it got.
    testing::OverridePage(kPageSetupOneKey,
                          [](RunSession&) { return zem::ui::NewStandInPage(kPageSetupOneKey, true, true, true); });
    testing::OverridePageWith<AnsweringRetry>(kPageSetupRetry);
    testing::OverridePageWith<TestIndex>(CEDSetupIndex::kPageId);
    AnsweringRetry::Modes().clear();
    main_dialog_ = std::make_unique<zem::ui::testing::RecordingWindow>();
    testing::Session().SetMainDialog(main_dialog_->hwnd());
  }
  void TearDown() override {
    zem::ui::testing::DrainMessages();
    testing::Session().SetMainDialog(nullptr);
    main_dialog_.reset();
    PagesTest::TearDown();
  }

  // The stand-in one-click pages opened so far.
  std::vector<StandInPage*> OneKeyPages() {
    std::vector<StandInPage*> pages;
    for (size_t i = 0; i < PageCount(); ++i) {
      auto* page = dynamic_cast<StandInPage*>(PageAt(i));
      if (page && page->page_id() == kPageSetupOneKey) pages.push_back(page);
    }
    return pages;
  }
  std::vector<LPARAM> QuitReasons() {
    zem::ui::testing::DrainMessages();
    std::vector<LPARAM> reasons;
    for (const auto& m : main_dialog_->Filter(setup_msgs::WM_SETUP_CMD)) {
      if (m.wparam == setup_msgs::kCmdQuit) reasons.push_back(m.lparam);
    }
    return reasons;
  }

  ScratchHklm hklm_;
  std::unique_ptr<zem::ui::testing::RecordingWindow> main_dialog_;
};

// A welcome page whose window is gone before it can be shown, as when the
// system refuses one more window.
class VanishingIndex : public TestIndex {
 public:
  using TestIndex::TestIndex;
  void InitDecorate() override { ::DestroyWindow(WindowHandle()); }
};

// The run-mode selection says so, in every kind of run, so that the
// installer ends the run (1603) instead of waiting behind its hidden dialog.
TEST_F(SetupIndexTest, AWelcomePageWithoutAWindowFailsTheRunModeSelection) {
  testing::OverridePageWith<VanishingIndex>(CEDSetupIndex::kPageId);
  struct Run {
    int32_t no_show;
    int32_t usb_phone;
    const wchar_t* install_mode;
  };
  // Install modes as the configuration gives them ("0" full, "1"
  // incremental): a normal run, a silent one, a handset's, and incremental
  // runs, whose named call reaches the page before its window is made.
  for (const Run& run : {Run{0, 0, L"0"}, Run{1, 0, L"0"}, Run{0, 1, L"0"}, Run{0, 0, L"1"}, Run{1, 0, L"1"}}) {
    int32_t no_show = run.no_show;
    EXPECT_FALSE(app::SelectRunMode(testing::Session(), main_dialog_->hwnd(), 0, no_show, run.usb_phone, run.install_mode,
                                    L"C:\\phone"))
        << run.no_show << run.usb_phone << zem::WideToUtf8(run.install_mode);
  }
  testing::OverridePageWith<TestIndex>(CEDSetupIndex::kPageId);
  int32_t no_show = 1;
  EXPECT_TRUE(app::SelectRunMode(testing::Session(), main_dialog_->hwnd(), 0, no_show, 0, L"0", L""));
}

TEST_F(SetupIndexTest, InstallButtonsFollowTheAgreementBox) {
  zem::win::ComPtr<ISkinWindow> window_ref = OpenPageWindow(CEDSetupIndex::kLayout, CEDSetupIndex::kPageId);
  ISkinWindow* window = window_ref.Get();
  ASSERT_NE(window, nullptr);
  auto* page = NewestPage<CEDSetupIndex>();
  ASSERT_NE(page, nullptr);
  ISkinView* root = RootView(window);
  // Ticked in the layout: both enabled.
  EXPECT_EQ(ControlState(root, CEDSetupIndex::kOneKeyButton) & kSkinStateDisabled, 0u);
  EXPECT_EQ(ControlState(root, CEDSetupIndex::kGuideButton) & kSkinStateDisabled, 0u);
  ISkinView* box = root->FindControl(CEDSetupIndex::kAgreementBox, 1);
  ASSERT_NE(box, nullptr);
  box->SetState(box->GetState() & ~kSkinStateTicked);
  page->OnEvent(CEDSetupIndex::kAgreementBox, kSkinEventClick, nullptr);
  EXPECT_NE(ControlState(root, CEDSetupIndex::kOneKeyButton) & kSkinStateDisabled, 0u);
  EXPECT_NE(ControlState(root, CEDSetupIndex::kGuideButton) & kSkinStateDisabled, 0u);
  box->SetState(box->GetState() | kSkinStateTicked);
  page->OnEvent(CEDSetupIndex::kAgreementBox, kSkinEventClick, nullptr);
  EXPECT_EQ(ControlState(root, CEDSetupIndex::kOneKeyButton) & kSkinStateDisabled, 0u);
}

TEST_F(SetupIndexTest, OneKeyGetsTheCallOfTheRunAndItsFolder) {
  ScratchFolder old_install(L"zem index old install");
  ASSERT_TRUE(zem::test::WriteBytes(old_install.Join(L"uninst.exe"), "x"));
  SetRegisteredUninstaller(L"\"" + old_install.Join(L"uninst.exe") + L"\"");
  const std::wstring kDefault = L"(default)";
  struct Case {
    std::vector<std::pair<std::wstring, std::wstring>> calls;
    bool registered;
    std::wstring expected_call;  // empty: none
    std::wstring expected_argument;  // kDefault: the default install folder
  } cases[] = {
      {{}, true, L"Installed", old_install.path()},
      {{{L"NOSHOW", L""}}, true, L"NOSHOW", old_install.path()},
      {{{L"Incremental", L""}}, true, L"Incremental", old_install.path()},
      {{{L"UsbPhone", L"E:\\phone"}}, true, L"UsbPhone", L"E:\\phone"},
      {{}, false, L"", L""},
      // Nothing installed: a silent run names the default folder it installs into.
      {{{L"NOSHOW", L""}}, false, L"NOSHOW", kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_call);
    if (!c.registered) ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE");
    auto page = NewIndex(testing::Session(), c.calls);
    page->Detect();
    size_t before = OneKeyPages().size();
    page->OnBtnOneKey();
    auto pages = OneKeyPages();
    ASSERT_EQ(pages.size(), before + 1);
    StandInPage* one_key = pages.back();
    EXPECT_EQ(one_key->decorate_count(), 1);  // its window was created
    if (c.expected_call.empty()) {
      EXPECT_EQ(one_key->named_call_count(), 0);
    } else {
      EXPECT_EQ(one_key->last_call_name(), c.expected_call);
      const std::wstring expected = c.expected_argument == kDefault
                                        ? testing::Session().install_facts().default_folder
                                        : c.expected_argument;
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(one_key->last_call_args(), std::vector<std::wstring>{expected});
    }
    HWND hwnd = one_key->WindowHandle();
    bool hidden_run = !c.calls.empty();
    EXPECT_EQ(::IsWindowVisible(hwnd) != FALSE, !hidden_run);
    ::DestroyWindow(hwnd);
  }
}

// An incremental run leaves an earlier installation alone and goes on to
// the one-click page by itself.
TEST_F(SetupIndexTest, IncrementalRunDoesNotRemoveTheEarlierInstallation) {
  ScratchFolder old_install(L"zem index old install");
  ASSERT_TRUE(::CopyFileW(DemoUninstaller().c_str(), old_install.Join(L"uninst.exe").c_str(), FALSE));
  SetRegisteredUninstaller(L"\"" + old_install.Join(L"uninst.exe") + L"\"");
  zem::win::ComPtr<ISkinWindow> window_ref = OpenPageWindow(CEDSetupIndex::kLayout, CEDSetupIndex::kPageId);
  ISkinWindow* window = window_ref.Get();
  ASSERT_NE(window, nullptr);
  InvokePage(window, MakeNamedCall(L"Incremental", nullptr, {L""}).Get());
  ASSERT_TRUE(CreateAndShowPage(window, false));
  EXPECT_TRUE(AnsweringRetry::Modes().empty());  // no removal prompt
  auto pages = OneKeyPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]->last_call_name(), L"Incremental");
  EXPECT_EQ(pages[0]->last_call_args(), std::vector<std::wstring>{old_install.path()});
  EXPECT_EQ(testing::Session().tray_icon().owner(), main_dialog_->hwnd());
  EXPECT_FALSE(zem::test::Exists(old_install.Join(L"uninst-args.txt")));
  EXPECT_TRUE(QuitReasons().empty());
}

TEST_F(SetupIndexTest, DecliningTheRemovalQuits) {
  ScratchFolder old_install(L"zem index old install");
  ASSERT_TRUE(::CopyFileW(DemoUninstaller().c_str(), old_install.Join(L"uninst.exe").c_str(), FALSE));
  SetRegisteredUninstaller(L"\"" + old_install.Join(L"uninst.exe") + L"\"");
  AnsweringRetry::Answer() = kPromptDecline;
  zem::win::ComPtr<ISkinWindow> window_ref = OpenPageWindow(CEDSetupIndex::kLayout, CEDSetupIndex::kPageId);
  ISkinWindow* window = window_ref.Get();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(CreateAndShowPage(window, false));
  EXPECT_EQ(AnsweringRetry::Modes(), std::vector<int>{CEDSetupRetry::kModeUninstallFirst});
  EXPECT_TRUE(OneKeyPages().empty());
  EXPECT_EQ(QuitReasons(), std::vector<LPARAM>{setup_msgs::kQuitAbandoned});
  EXPECT_FALSE(zem::test::Exists(old_install.Join(L"uninst-args.txt")));
}

// A running client: a silent run ends it without asking; a normal run asks
// and quits when the user declines.
TEST_F(SetupIndexTest, RunningClientIsEndedOrTheRunQuits) {
  if (zem::test::Exists(system::DefaultInstallFolder() + L"\\uninst.exe")) {
    GTEST_SKIP() << "this machine has an installation in the default folder";
  }
  struct Case {
    const wchar_t* call;  // null: normal run
    int answer;
    std::vector<int> prompts;
    int ended;
    bool quit;
  } cases[] = {
      {nullptr, kPromptConfirm, {CEDSetupRetry::kModeClientRunning}, 1, false},
      {nullptr, kPromptDecline, {CEDSetupRetry::kModeClientRunning}, 0, true},
      {L"NOSHOW", kPromptDecline, {}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE");
    AnsweringRetry::Modes().clear();
    AnsweringRetry::Answer() = c.answer;
    testing::Machine().client_running = true;
    testing::Machine().client_ended = 0;
    main_dialog_->Clear();
    zem::win::ComPtr<ISkinWindow> window_ref = OpenPageWindow(CEDSetupIndex::kLayout, CEDSetupIndex::kPageId);
    ISkinWindow* window = window_ref.Get();
    ASSERT_NE(window, nullptr);
    if (c.call) InvokePage(window, MakeNamedCall(c.call, nullptr, {L""}).Get());
    ASSERT_TRUE(CreateAndShowPage(window, false));
    EXPECT_EQ(AnsweringRetry::Modes(), c.prompts);
    EXPECT_EQ(testing::Machine().client_ended, c.ended);
    EXPECT_EQ(QuitReasons().empty(), !c.quit);
    testing::Session().tray_icon().SetOwner(nullptr);
  }
}

// Accepting runs the earlier uninst.exe (in Program Files) and waits for
// it: in a normal run at once ("NODeleteTemp"), in a silent one on the
// page's timer ("NOSHOW").
TEST_F(SetupIndexTest, AcceptedRemovalRunsTheEarlierUninstallerThenTheOneClickPage) {
  struct Case {
    std::vector<std::pair<std::wstring, std::wstring>> calls;
    std::wstring parameter;
    std::wstring one_key_call;
  } cases[] = {
      {{}, L"NODeleteTemp", L"Installed"},
      {{{L"NOSHOW", L""}}, L"NOSHOW", L"NOSHOW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    ReleaseAllPages();
    ScratchFolder old_install(L"zem index old install", system::ProgramFilesFolder());
    ASSERT_TRUE(::CopyFileW(DemoUninstaller().c_str(), old_install.Join(L"uninst.exe").c_str(), FALSE));
    SetRegisteredUninstaller(L"\"" + old_install.Join(L"uninst.exe") + L"\"");
    AnsweringRetry::Answer() = kPromptConfirm;
    zem::win::ComPtr<ISkinWindow> window_ref = OpenPageWindow(CEDSetupIndex::kLayout, CEDSetupIndex::kPageId);
    ISkinWindow* window = window_ref.Get();
    ASSERT_NE(window, nullptr);
    for (const auto& [name, argument] : c.calls) {
      InvokePage(window, MakeNamedCall(name.c_str(), nullptr, {argument.c_str()}).Get());
    }
    ASSERT_TRUE(CreateAndShowPage(window, false));
    // A silent run waits on its timer; a normal one has waited already.
    ASSERT_TRUE(zem::ui::testing::PumpUntil([&] {
      for (StandInPage* page : OneKeyPages()) {
        if (page->decorate_count() > 0) return true;
      }
      return false;
    }, 20000));
    std::string args;
    ASSERT_TRUE(zem::test::ReadBytes(old_install.Join(L"uninst-args.txt"), &args));
    EXPECT_NE(args.find(zem::WideToUtf8(c.parameter)), std::string::npos) << args;
    StandInPage* one_key = nullptr;
    for (StandInPage* page : OneKeyPages()) {
      if (page->decorate_count() > 0) one_key = page;
    }
    ASSERT_NE(one_key, nullptr);
    EXPECT_EQ(one_key->last_call_name(), c.one_key_call);
    EXPECT_EQ(one_key->last_call_args(), std::vector<std::wstring>{old_install.path()});
    EXPECT_TRUE(QuitReasons().empty());
    ::DestroyWindow(one_key->WindowHandle());
    testing::Session().tray_icon().Stop();
  }
}

// An earlier installation in a folder others can change (outside Program
// Files, not secured by the installer): its uninst.exe, which anyone could
// have replaced, never runs elevated; the installer's own worker removes the
// installation, and the run goes on to the one-click page as before.
TEST_F(SetupIndexTest, EarlierUninstallerInAFolderOthersCanChangeNeverRuns) {
  struct Case {
    std::vector<std::pair<std::wstring, std::wstring>> calls;
    std::wstring one_key_call;
  } cases[] = {
      {{}, L"Installed"},
      {{{L"NOSHOW", L""}}, L"NOSHOW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.one_key_call);
    ReleaseAllPages();
    ScratchFolder scratch(L"zem index open folder");
    const std::wstring old_install = scratch.Join(L"ZEM");
    ASSERT_TRUE(::CreateDirectoryW(old_install.c_str(), nullptr));
    ASSERT_TRUE(::CopyFileW(DemoUninstaller().c_str(), (old_install + L"\\uninst.exe").c_str(), FALSE));
    ASSERT_TRUE(zem::test::WriteBytes(old_install + L"\\ZEM.exe", "old client"));
    ASSERT_TRUE(zem::test::WriteBytes(old_install + L"\\old-version.txt", "old"));
    SetRegisteredUninstaller(L"\"" + old_install + L"\\uninst.exe\"");
    AnsweringRetry::Answer() = kPromptConfirm;
    zem::win::ComPtr<ISkinWindow> window_ref = OpenPageWindow(CEDSetupIndex::kLayout, CEDSetupIndex::kPageId);
    ISkinWindow* window = window_ref.Get();
    ASSERT_NE(window, nullptr);
    for (const auto& [name, argument] : c.calls) {
      InvokePage(window, MakeNamedCall(name.c_str(), nullptr, {argument.c_str()}).Get());
    }
    ASSERT_TRUE(CreateAndShowPage(window, false));
    ASSERT_TRUE(zem::ui::testing::PumpUntil([&] {
      for (StandInPage* page : OneKeyPages()) {
        if (page->decorate_count() > 0) return true;
      }
      return false;
    }, 90000));
    EXPECT_FALSE(zem::test::Exists(old_install + L"\\uninst-args.txt"));
    EXPECT_FALSE(zem::test::Exists(old_install + L"\\ZEM.exe"));
    EXPECT_FALSE(zem::test::Exists(old_install + L"\\old-version.txt"));
    StandInPage* one_key = nullptr;
    for (StandInPage* page : OneKeyPages()) {
      if (page->decorate_count() > 0) one_key = page;
    }
    ASSERT_NE(one_key, nullptr);
    EXPECT_EQ(one_key->last_call_name(), c.one_key_call);
    EXPECT_EQ(one_key->last_call_args(), std::vector<std::wstring>{old_install});
    EXPECT_TRUE(QuitReasons().empty());
    ::DestroyWindow(one_key->WindowHandle());
    testing::Session().tray_icon().Stop();
  }
}

// Ends every process whose program file is |path| (this test's own copies
// only: never by name, which other programs may share).
void EndProgramAt(const std::wstring& path) {
  zem::win::ScopedHandleOrInvalid snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
    zem::win::ScopedHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process) continue;
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!::QueryFullProcessImageNameW(process.Get(), 0, image, &size)) continue;
    if (_wcsicmp(image, path.c_str()) != 0) continue;
    ::TerminateProcess(process.Get(), 1);
    ::WaitForSingleObject(process.Get(), 10000);
  }
}

std::wstring DemoGuard() {
  return zem::test::PathBesideExecutable(L"" ZEM_DEMO_PRODUCT_RELATIVE) + L"\\" + system::kGuardExeName;
}

// Another program that happens to be named like the uninstaller's working
// copy ("Au_.exe", here a copy of a program that waits until it is ended)
// runs all along: the silent run waits only for the uninstaller it started
// and goes on to the one-click page.
TEST_F(SetupIndexTest, ASilentRunIsNotHeldByAnotherProgramNamedLikeTheCopy) {
  ScratchFolder foreign(L"zem index foreign");
  const std::wstring impostor = foreign.Join(system::kUninstallerCopyExeName);
  ASSERT_TRUE(::CopyFileW(DemoGuard().c_str(), impostor.c_str(), FALSE));
  std::wstring command = L"\"" + impostor + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  ASSERT_TRUE(::CreateProcessW(impostor.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &info));
  zem::win::ScopedHandle impostor_process(info.hProcess);
  zem::win::ScopedHandle impostor_thread(info.hThread);

  ScratchFolder old_install(L"zem index old install", system::ProgramFilesFolder());  // only such a folder's uninstaller runs
  ASSERT_TRUE(::CopyFileW(DemoUninstaller().c_str(), old_install.Join(L"uninst.exe").c_str(), FALSE));
  SetRegisteredUninstaller(L"\"" + old_install.Join(L"uninst.exe") + L"\"");
  zem::win::ComPtr<ISkinWindow> window_ref = OpenPageWindow(CEDSetupIndex::kLayout, CEDSetupIndex::kPageId);
  ASSERT_NE(window_ref.Get(), nullptr);
  InvokePage(window_ref.Get(), MakeNamedCall(L"NOSHOW", nullptr, {L""}).Get());
  ASSERT_TRUE(CreateAndShowPage(window_ref.Get(), false));
  const bool went_on = zem::ui::testing::PumpUntil([&] {
    for (StandInPage* page : OneKeyPages()) {
      if (page->decorate_count() > 0) return true;
    }
    return false;
  }, 20000);
  EXPECT_EQ(::WaitForSingleObject(impostor_process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ::TerminateProcess(impostor_process.Get(), 1);
  ::WaitForSingleObject(impostor_process.Get(), 10000);
  EXPECT_TRUE(went_on) << "the run waited for a program it did not start";
  EXPECT_TRUE(zem::test::Exists(old_install.Join(L"uninst-args.txt")));
  EXPECT_TRUE(QuitReasons().empty());
  for (StandInPage* page : OneKeyPages()) {
    if (page->decorate_count() > 0) ::DestroyWindow(page->WindowHandle());
  }
  testing::Session().tray_icon().Stop();
}

// An earlier uninstaller that never ends (a program that waits until it is
// ended) is waited for only up to the limit: then the run ends with quit
// reason 0 (exit code 1603) and installs nothing, in a normal run and in a
// silent one.
TEST_F(SetupIndexTest, AnUninstallerThatOutlivesTheLimitEndsTheRun) {
  for (const wchar_t* call : {static_cast<const wchar_t*>(nullptr), L"NOSHOW"}) {
    SCOPED_TRACE(call ? "silent" : "normal");
    ReleaseAllPages();
    main_dialog_->Clear();
    ScratchFolder old_install(L"zem index hung uninstaller", system::ProgramFilesFolder());
    const std::wstring uninstaller = old_install.Join(L"uninst.exe");
    ASSERT_TRUE(::CopyFileW(DemoGuard().c_str(), uninstaller.c_str(), FALSE))
        << zem::WideToUtf8(uninstaller) << ": error " << ::GetLastError();
    SetRegisteredUninstaller(L"\"" + uninstaller + L"\"");
    AnsweringRetry::Answer() = kPromptConfirm;
    testing::Context().limits.earlier_removal_ms = 1500;
    zem::win::ComPtr<ISkinWindow> window_ref = OpenPageWindow(CEDSetupIndex::kLayout, CEDSetupIndex::kPageId);
    ASSERT_NE(window_ref.Get(), nullptr);
    if (call) InvokePage(window_ref.Get(), MakeNamedCall(call, nullptr, {L""}).Get());
    const ULONGLONG start = ::GetTickCount64();
    ASSERT_TRUE(CreateAndShowPage(window_ref.Get(), false));
    const bool quit = zem::ui::testing::PumpUntil([&] { return !QuitReasons().empty(); }, 20000);
    const ULONGLONG waited = ::GetTickCount64() - start;
    EndProgramAt(uninstaller);
    ASSERT_TRUE(quit);
    EXPECT_GE(waited, 1400u);
    EXPECT_EQ(QuitReasons(), std::vector<LPARAM>{setup_msgs::kQuitPlainClose});
    for (StandInPage* page : OneKeyPages()) EXPECT_EQ(page->decorate_count(), 0);
    testing::Session().tray_icon().Stop();
  }
}

// A page that vanishes with its window while it is decorated, as when the
// system refuses one more window: its window cannot be created.
class VanishingPage : public StandInPage {
 public:
  using StandInPage::StandInPage;

 protected:
  void InitDecorate() override { ::DestroyWindow(WindowHandle()); }
};

// A page that cannot be opened ends the run as failed (quit reason 0, exit
// code 1603) instead of leaving the hidden main dialog to wait for ever:
// whether its window object or its window cannot be made, for the
// one-click page of a silent and of a normal run, the wizard, and the
// welcome page that the wizard's Back opens.
TEST_F(SetupIndexTest, APageThatCannotBeOpenedEndsTheRun) {
  enum class Failure { kWindowObject, kWindowCreation };
  enum class Path { kOneKeySilent, kOneKeyNormal, kWizard, kBackFromWizard };
  const std::pair<Path, const char*> paths[] = {{Path::kOneKeySilent, "one-click page of a silent run"},
                                                {Path::kOneKeyNormal, "one-click page of a normal run"},
                                                {Path::kWizard, "wizard"},
                                                {Path::kBackFromWizard, "back from the wizard"}};
  for (Failure failure : {Failure::kWindowObject, Failure::kWindowCreation}) {
    for (const auto& [path, what] : paths) {
      SCOPED_TRACE(std::string(what) +
                   (failure == Failure::kWindowObject ? ": no window object" : ": no window"));
      ReleaseAllPages();
      main_dialog_->Clear();
      const int failing = path == Path::kWizard           ? kPageSetupGuide
                          : path == Path::kBackFromWizard ? kPageSetupIndex
                                                          : kPageSetupOneKey;
      auto failing_page = [failure, failing](RunSession&) -> page_base2* {
        if (failure == Failure::kWindowObject) return nullptr;
        return new VanishingPage(failing, true);
      };
      zem::win::ComPtr<ISkinWindow> guide_window;
      if (path == Path::kBackFromWizard) {
        guide_window = OpenPageWindow(CEDSetupGuide::kLayout, CEDSetupGuide::kPageId);
        ASSERT_NE(guide_window.Get(), nullptr);
        ASSERT_TRUE(guide_window->Create(kPageExStyle, kPageStyle, 0, 0));
        auto* guide = NewestPage<CEDSetupGuide>();
        ASSERT_NE(guide, nullptr);
        testing::OverridePage(kPageSetupIndex, failing_page);
        guide->OnBtnBack();
        testing::OverridePageWith<TestIndex>(CEDSetupIndex::kPageId);
        ::DestroyWindow(guide->WindowHandle());
      } else {
        testing::OverridePage(failing, failing_page);
        std::vector<std::pair<std::wstring, std::wstring>> calls;
        if (path == Path::kOneKeySilent) calls.push_back({L"NOSHOW", L""});
        auto page = NewIndex(testing::Session(), calls);
        page->Detect();
        if (path == Path::kWizard) {
          page->OnBtnGuide();
        } else {
          page->OnBtnOneKey();
        }
        testing::OverridePage(kPageSetupOneKey, [](RunSession&) {
          return zem::ui::NewStandInPage(kPageSetupOneKey, true, true, true);
        });
        testing::OverridePageWith<CEDSetupGuide>(kPageSetupGuide);
      }
      EXPECT_EQ(QuitReasons(), std::vector<LPARAM>{setup_msgs::kQuitPlainClose});
    }
  }
}

}  // namespace
}  // namespace zem::ui::pages
