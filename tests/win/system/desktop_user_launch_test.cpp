// Starting the client for the desktop's user: the order of the decisions
// with the process's rights and the shell replaced (SYSTEM, elevated, no
// desktop shell), and for real under Wine, whose desktop (explorer) offers
// the shell's automation objects also with the null graphics driver.
#include "system/desktop_user_launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/demo_product.h"
#include "system/environment.h"
#include "system/product_names.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::ScratchFolder;
using testing::WaitFor;

class FakeSurroundings : public LaunchSurroundings {
 public:
  FakeSurroundings(bool system, bool elevated, bool shell) : system_(system), elevated_(elevated), shell_(shell) {}
  bool RunsAsSystem() override { return system_; }
  bool RunsElevated() override { return elevated_; }
  bool ShellExecuteOnDesktop(const std::wstring& program, const std::wstring& folder) override {
    calls.push_back(L"shell " + program + L" in " + folder);
    return shell_;
  }
  bool StartDirectly(const std::wstring& program, const std::wstring&) override {
    calls.push_back(L"direct " + program);
    return true;
  }
  std::vector<std::wstring> calls;

 private:
  bool system_, elevated_, shell_;
};

TEST(DesktopUserLaunch, NeverWithTheInstallersRights) {
  const std::wstring client = L"C:\\Program Files\\ZEM\\ZEM.exe";
  const std::wstring shell = L"shell " + client + L" in C:\\Program Files\\ZEM";
  struct Case {
    const char* what;
    bool system, elevated, has_shell;
    DesktopStart expected;
    std::vector<std::wstring> calls;
  } cases[] = {
      {"deployed as SYSTEM: nothing starts, not even through a shell", true, true, true,
       DesktopStart::kNotStartedAsSystem, {}},
      {"elevated, with a desktop shell", false, true, true, DesktopStart::kByDesktopShell, {shell}},
      {"elevated, no desktop shell", false, true, false, DesktopStart::kNotStartedElevated, {shell}},
      {"not elevated, with a desktop shell", false, false, true, DesktopStart::kByDesktopShell, {shell}},
      {"not elevated, no desktop shell", false, false, false, DesktopStart::kDirectly,
       {shell, L"direct " + client}},
  };
  for (const Case& c : cases) {
    FakeSurroundings surroundings(c.system, c.elevated, c.has_shell);
    EXPECT_EQ(StartForDesktopUser(client, surroundings), c.expected) << c.what;
    EXPECT_EQ(surroundings.calls, c.calls) << c.what;
  }
}

// The demo URL handler writes its command line beside itself: it shows
// that the desktop's shell really started it.
TEST(DesktopUserLaunch, DesktopShellStartsTheProgram) {
  ScratchFolder scratch(L"zem desktop launch");
  const std::wstring program = scratch.Join(kUrlHandlerExeName);
  ASSERT_TRUE(::CopyFileW((testing::DemoProductFolder() + L"\\" + kUrlHandlerExeName).c_str(), program.c_str(),
                          FALSE));
  const std::wstring log = scratch.Join(demo::kUrlHandlerLog);
  EXPECT_TRUE(RealLaunchSurroundings().ShellExecuteOnDesktop(program, scratch.path()));
  EXPECT_TRUE(WaitFor([&] { return testing::Exists(log); }, 30000));
  ::DeleteFileW(log.c_str());
  // The whole decision with the real process: under Wine the test runs
  // elevated, as the installer does, so only the shell may start it.
  EXPECT_TRUE(RealLaunchSurroundings().RunsElevated());
  EXPECT_FALSE(RealLaunchSurroundings().RunsAsSystem());
  EXPECT_EQ(StartForDesktopUser(program), DesktopStart::kByDesktopShell);
  EXPECT_TRUE(WaitFor([&] { return testing::Exists(log); }, 30000));
  EXPECT_TRUE(WaitFor([&] { return !FindProcessByName(kUrlHandlerExeName, nullptr); }, 30000));
}

}  // namespace
}  // namespace zem::system
