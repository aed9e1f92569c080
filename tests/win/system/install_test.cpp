// CInstall in its three configurations (wizard, one-click, handset) on a
// scratch machine, with the reports a page window receives.
#include "workers/install.h"

#include <gtest/gtest.h>

#include "system/reg_process.h"
#include "system/shortcut.h"
#include "tests/win/system/product_machine.h"
#include "protocol/win/setup_messages.h"

namespace zem::system {
namespace {

using testing::Exists;
using testing::Report;
using testing::ReportWindow;
using workers::CInstall;
using workers::CInstallBody;

// Drives the install worker against a scratch machine and compares the ordered reports its page
// window received with the registry records, links and COM servers left behind. Most tests go
// through RunToEnd, which pumps this thread's window until the worker is done; the last two start
// the worker themselves, one with a destroyed window and one with a window on a second thread.
// Shortcut choices are set after Init and before the start. Reports carry 107 for registry steps,
// 109 for DLLs and 111 for shortcuts, with value 1 for success and 0 for failure.
Report Sent(int code, int value, const std::wstring& text) { return Report{code, value, text, false}; }

class InstallTest : public testing::ProductMachineTest {
 protected:
  // Runs |worker| to its end while this thread handles the reports.
  void RunToEnd(CInstall& worker, ReportWindow& window) {
    // A failed ASSERT leaves only this helper; the calling test still goes on to its own checks.
    ASSERT_EQ(worker.Start(), 0);
    // The window belongs to this thread, so messages sent to it from the worker are handled only
    // while this thread pumps. Blocking in WaitForEnd first could leave both threads waiting for
    // each other.
    ASSERT_TRUE(window.PumpUntil([&] { return !worker.IsRunning(); }));
    ASSERT_TRUE(worker.WaitForEnd(30000));
    // Reports that arrived between the last pump and the end of the thread are collected here,
    // before the caller compares the list.
    window.PumpMessages();
    EXPECT_EQ(worker.RunResult(), 0);
  }
};

TEST_F(InstallTest, WizardConfigurationReportsEachStepAndNeverTheStartupStep) {
  // An earlier quick-launch link goes when quick launch is not chosen.
  MakeQuickLaunchFolder();
  // The link must exist beforehand, or the later check that it is gone would pass without the
  // worker having removed anything.
  ASSERT_TRUE(CShortCut(L"C:\\old").CreateQuickLaunchShortcut());
  ASSERT_TRUE(Exists(QuickLaunchLink()));

  ReportWindow window;
  CInstall worker;
  worker.Init(window.hwnd(), install_.c_str(), (install_ + L"\\build.ini").c_str(), 1, 0);
  worker.startupShortcut = 0;
  worker.desktopShortcut = 1;
  worker.quickLaunchShortcut = 0;
  worker.programGroupShortcut = 1;
  RunToEnd(worker, window);

  // The comparison covers order as well as content. Neither the removed quick-launch link nor the
  // startup choice of 0 adds a report of its own.
  std::vector<Report> expected = {
      Sent(107, 1, L"uninstall相关注册表信息"), Sent(107, 1, L"Corvane相关注册表信息"),
      Sent(109, 1, Dll1()),                 Sent(109, 1, Dll2()),
      Sent(111, 1, L"程序组快捷方式"),          Sent(111, 1, L"桌面快捷方式"),
  };
  EXPECT_EQ(window.reports(), expected) << testing::Describe(window.reports());

  EXPECT_EQ(RegProcess::GetUninstallerPathFromReg(), install_ + L"\\uninst.exe");
  EXPECT_EQ(testing::RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), L"1.0.0.1");
  EXPECT_TRUE(testing::RegKeyExists(HKEY_CLASSES_ROOT, L"ZEM\\shell\\open\\command"));
  EXPECT_TRUE(Exists(Group() + L"Nubiset.LNK"));
  EXPECT_TRUE(Exists(Group() + L"卸载.LNK"));
  EXPECT_TRUE(Exists(DesktopLink()));
  EXPECT_FALSE(Exists(QuickLaunchLink()));
  EXPECT_FALSE(testing::RegValueExists(HKEY_CURRENT_USER, kRunKey, L"ZEM"));
  // Polled, because regsvr32 is a process of its own and writes to the real registry rather than
  // the redirected one.
  EXPECT_TRUE(testing::WaitFor([&] {
    return ServerRegistered(demo::kGlyphMotionClsid, Dll1()) && ServerRegistered(demo::kTalvoxClsid, Dll2());
  }));
}

// A DLL that regsvr32 cannot register (not a library at all) is reported
// as failed (value 0); the other one still registers.
TEST_F(InstallTest, ADllThatDoesNotRegisterIsReportedAsFailed) {
  ASSERT_TRUE(testing::WriteBytes(Dll1(), "not a library"));
  ReportWindow window;
  CInstall worker;
  worker.Init(window.hwnd(), install_.c_str(), (install_ + L"\\build.ini").c_str(), 0, 0);
  RunToEnd(worker, window);
  std::vector<Report> dlls;
  for (const Report& report : window.reports()) {
    if (report.code == 109) dlls.push_back(report);
  }
  EXPECT_EQ(dlls, (std::vector<Report>{Sent(109, 0, Dll1()), Sent(109, 1, Dll2())}))
      << testing::Describe(window.reports());
  // The return value does not count failures: Dll1 is still broken here, yet the step returns 1,
  // just as RunToEnd expects a run result of 0 after a failed DLL.
  EXPECT_EQ(worker.RegisterDLLs(), 1);
}

TEST_F(InstallTest, OneClickConfigurationCreatesEveryKindWithoutTheRunValue) {
  MakeQuickLaunchFolder();
  ReportWindow window;
  CInstall worker;
  worker.Init(window.hwnd(), install_.c_str(), (install_ + L"\\build.ini").c_str(), 1, 0);
  // With all four choices on, the reports come in the worker's own order: program group, desktop,
  // startup, quick launch. The startup step is reported with value 1 although the Run value stays
  // absent, so that report must not be read as proof of a Run entry.
  worker.startupShortcut = worker.desktopShortcut = worker.quickLaunchShortcut = worker.programGroupShortcut = 1;
  RunToEnd(worker, window);

  std::vector<Report> expected = {
      Sent(107, 1, L"uninstall相关注册表信息"), Sent(107, 1, L"Corvane相关注册表信息"),
      Sent(109, 1, Dll1()),                 Sent(109, 1, Dll2()),
      Sent(111, 1, L"程序组快捷方式"),          Sent(111, 1, L"桌面快捷方式"),
      Sent(111, 1, L"开机启动快捷方式"),        Sent(111, 1, L"快速启动栏快捷方式"),
  };
  EXPECT_EQ(window.reports(), expected) << testing::Describe(window.reports());
  EXPECT_TRUE(Exists(DesktopLink()));
  EXPECT_TRUE(Exists(QuickLaunchLink()));
  EXPECT_TRUE(Exists(Group() + L"Nubiset.LNK"));
  EXPECT_FALSE(testing::RegValueExists(HKEY_CURRENT_USER, kRunKey, L"ZEM"));
}

TEST_F(InstallTest, HandsetConfigurationReportsThreeStepsAndTouchesNothing) {
  ReportWindow window;
  CInstall worker;
  // The last argument, 1, selects the handset configuration. It outweighs the shortcut members set
  // below: each step sends a single fixed success text and leaves no record, link or server.
  worker.Init(window.hwnd(), install_.c_str(), (install_ + L"\\build.ini").c_str(), 0, 1);
  worker.startupShortcut = worker.desktopShortcut = worker.quickLaunchShortcut = worker.programGroupShortcut = 1;
  RunToEnd(worker, window);

  std::vector<Report> expected = {Sent(107, 1, L"成功写入注册表信息"), Sent(109, 1, L"DLL成功注册"),
                                  Sent(111, 1, L"快捷方式创建成功")};
  EXPECT_EQ(window.reports(), expected) << testing::Describe(window.reports());
  EXPECT_FALSE(testing::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(testing::RegKeyExists(HKEY_CLASSES_ROOT, L"ZEM"));
  EXPECT_FALSE(Exists(Group()));
  EXPECT_FALSE(Exists(DesktopLink()));
  EXPECT_FALSE(FindProcessByName(L"regsvr32.exe", nullptr));
  EXPECT_FALSE(ServerKeyExists(demo::kGlyphMotionClsid));
}

TEST_F(InstallTest, WithoutBuildIniOrShortcutsTheRegistryStepStillSucceeds) {
  ReportWindow window;
  CInstall worker;
  worker.Init(window.hwnd(), install_.c_str(), (install_ + L"\\missing\\build.ini").c_str(), 0, 0);
  RunToEnd(worker, window);
  // With no shortcut chosen, the third step still sends one general success report in place of one
  // per kind, so the page hears of every step.
  std::vector<Report> expected = {
      Sent(107, 1, L"uninstall相关注册表信息"), Sent(107, 1, L"Corvane相关注册表信息"),
      Sent(109, 1, Dll1()), Sent(109, 1, Dll2()), Sent(111, 1, L"快捷方式创建成功")};
  EXPECT_EQ(window.reports(), expected) << testing::Describe(window.reports());
  bool found = false;
  EXPECT_EQ(testing::RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"BuildTime", &found), L"");
  // An empty string alone could also mean a missing value; the flag shows that BuildTime was
  // written, only empty.
  EXPECT_TRUE(found);
}

TEST_F(InstallTest, UninstallKeyFailureIsReportedAndTheProtocolGroupStillFollows) {
  win::ScopedRegKey parent, uninstall;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, parent.Receive(), nullptr),
            ERROR_SUCCESS);
  // Windows refuses a non-volatile key below a volatile one, so the worker cannot create the
  // product's entry under this "Uninstall" key.
  ASSERT_EQ(::RegCreateKeyExW(parent.Get(), L"Uninstall", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              uninstall.Receive(), nullptr),
            ERROR_SUCCESS);
  ReportWindow window;
  CInstall worker;
  worker.Init(window.hwnd(), install_.c_str(), (install_ + L"\\build.ini").c_str(), 0, 0);
  // RunToEnd also expects a run result of 0, so a failed registry record shows only in its report
  // and does not end the run.
  RunToEnd(worker, window);
  std::vector<Report> registry = window.ReportsWithCode(107);
  std::vector<Report> expected = {Sent(107, 0, L"uninstall相关注册表信息"), Sent(107, 1, L"Corvane相关注册表信息")};
  EXPECT_EQ(registry, expected) << testing::Describe(window.reports());
  EXPECT_EQ(window.ReportsWithCode(109).size(), 2u);
}

TEST_F(InstallTest, ClosedPageGetsNothingButTheStepsRun) {
  HWND gone = nullptr;
  {
    ReportWindow window;
    gone = window.hwnd();
  }
  // Confirms that the handle is dead after the inner scope destroyed its window; otherwise the
  // test would say nothing about a closed page.
  ASSERT_FALSE(::IsWindow(gone));
  CInstall worker;
  worker.Init(gone, install_.c_str(), (install_ + L"\\build.ini").c_str(), 1, 0);
  worker.programGroupShortcut = 1;
  ASSERT_EQ(worker.Start(), 0);
  ASSERT_TRUE(worker.WaitForEnd(60000));
  EXPECT_TRUE(testing::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_TRUE(Exists(Group() + L"Nubiset.LNK"));
}

// A worker that exposes its stop request to the test.
class ObservableInstallBody : public CInstallBody {
 public:
  using CBaseThread::StopRequested;
};
using ObservableInstall = workers::FinalWorker<ObservableInstallBody>;

TEST_F(InstallTest, StopIsHonouredBetweenSteps) {
  // Declared before the window, as is the event, so that both outlive it: the window's callback
  // refers to them from another thread.
  ObservableInstall worker;
  win::ScopedHandle blocked_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE blocked = blocked_event.Get();
  // The page's thread holds the first report until the stop was requested,
  // so that the stop falls inside the registry step.
  testing::ThreadReportWindow window([&](const Report& report) {
    // Other reports pass straight through; only the first registry report holds the worker.
    if (report.code != 107 || report.text != L"uninstall相关注册表信息") return;
    ::SetEvent(blocked);
    // The time limit keeps the window's thread from hanging if the stop never comes.
    testing::WaitFor([&] { return worker.StopRequested(); }, 30000);
  });
  worker.Init(window.hwnd(), install_.c_str(), (install_ + L"\\build.ini").c_str(), 1, 0);
  worker.programGroupShortcut = 1;
  ASSERT_EQ(worker.Start(), 0);
  // Stop may be called only once the worker is known to be inside the registry step; an earlier
  // stop could end it before the first report.
  ASSERT_EQ(::WaitForSingleObject(blocked, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(worker.Stop(), 0);
  window.Sync();
  // The stop falls during the first registry report, yet the second still arrives: a step that has
  // begun is finished, and the DLL and shortcut steps after it are not started.
  std::vector<Report> expected = {Sent(107, 1, L"uninstall相关注册表信息"), Sent(107, 1, L"Corvane相关注册表信息")};
  EXPECT_EQ(window.reports(), expected) << testing::Describe(window.reports());
  EXPECT_FALSE(Exists(Group()));
}

}  // namespace
}  // namespace zem::system
