// The tray icon: what it hands the shell on start, tick and stop, the
// frames from the staged setup module and their cycle, the timer on the
// owner window, and the real shell call under Wine.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "machine/real_run_machine.h"
#include "pages_test_support.h"
#include "run/win/run_machine.h"
#include "run/win/tray_icon.h"
#include "tests/win/common/scratch_folder.h"
#include "tests/win/common/setup_module_files.h"
#include "tests/win/ui/test_window.h"

namespace zem::ui::pages {
namespace {

using testing::ClearShellCalls;
using testing::PagesTest;
using testing::ShellCall;
using testing::ShellCalls;

using TrayIconTest = PagesTest;

TEST_F(TrayIconTest, StartTickAndStopHandTheShellTheIconsFields) {
  zem::ui::testing::RecordingWindow owner;
  CTrayICon tray(testing::Machine(), zem::test::SetupModuleFolder());
  tray.SetOwner(owner.hwnd());
  tray.SetInstallMode(true);
  tray.Start();
  ASSERT_EQ(ShellCalls().size(), 1u);
  const ShellCall& add = ShellCalls()[0];
  EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(add.data.cbSize, static_cast<DWORD>(offsetof(NOTIFYICONDATAW, hBalloonIcon)));
  EXPECT_EQ(add.data.hWnd, owner.hwnd());
  EXPECT_EQ(add.data.uID, 11u);
  EXPECT_EQ(add.data.uFlags, 0x12u);  // NIF_INFO | NIF_ICON
  EXPECT_EQ(add.data.uCallbackMessage, 9331u);
  EXPECT_EQ(add.data.uTimeout, 9000u);
  EXPECT_EQ(add.data.dwInfoFlags, 0u);
  EXPECT_STREQ(add.data.szInfoTitle, L"Nubiset提示");
  EXPECT_STREQ(add.data.szInfo, L"正在安装Nubiset...");
  EXPECT_EQ(add.data.hIcon, tray.frame(0));
  EXPECT_TRUE(tray.TimerRunning());
  EXPECT_EQ(tray.TimerWindow(), owner.hwnd());

  // Twelve distinct frames from the staged module, shown in turn; the 13th
  // tick shows the first again.
  ASSERT_EQ(tray.frame_count(), 12u);
  std::set<HICON> distinct;
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_NE(tray.frame(i), nullptr) << i;
    distinct.insert(tray.frame(i));
  }
  EXPECT_EQ(distinct.size(), 12u);
  tray.SetPercent(42);
  ClearShellCalls();
  for (int tick = 0; tick < 13; ++tick) tray.OnTimer();
  ASSERT_EQ(ShellCalls().size(), 13u);
  for (int tick = 0; tick < 13; ++tick) {
    const ShellCall& call = ShellCalls()[tick];
    EXPECT_EQ(call.message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(call.data.uFlags, 7u);  // NIF_TIP | NIF_ICON | NIF_MESSAGE
    EXPECT_EQ(call.data.uID, 11u);
    EXPECT_EQ(call.data.uCallbackMessage, 9331u);
    EXPECT_STREQ(call.data.szTip, L"正在安装Nubiset 进度42%");
    EXPECT_EQ(call.data.hIcon, tray.frame(tick % 12)) << tick;
  }
  EXPECT_EQ(tray.current_frame(), 1u);

  ClearShellCalls();
  tray.Stop();
  ASSERT_EQ(ShellCalls().size(), 1u);
  EXPECT_EQ(ShellCalls()[0].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(ShellCalls()[0].data.hWnd, owner.hwnd());
  EXPECT_EQ(ShellCalls()[0].data.uID, 11u);
  EXPECT_EQ(tray.frame_count(), 0u);
  EXPECT_FALSE(tray.TimerRunning());
}

TEST_F(TrayIconTest, RemovalTextsUntilTheInstallModeIsSet) {
  CTrayICon tray(testing::Machine(), zem::test::SetupModuleFolder());
  tray.Start();
  ASSERT_EQ(ShellCalls().size(), 1u);
  EXPECT_STREQ(ShellCalls()[0].data.szInfo, L"正在卸载Nubiset...");
  tray.SetPercent(7);
  tray.OnTimer();
  EXPECT_STREQ(ShellCalls()[1].data.szTip, L"正在卸载Nubiset 进度7%");
  // A second start appends the frames again; the cycle runs over all 24.
  tray.Start();
  EXPECT_EQ(tray.frame_count(), 24u);
  EXPECT_EQ(tray.current_frame(), 0u);
  tray.Stop();
}

TEST_F(TrayIconTest, FramesFallBackToTheSetupModuleFolderAndMissingOnesStayNull) {
  EXPECT_EQ(CTrayICon(testing::Machine(), zem::test::SetupModuleFolder()).FramePath(5),
            zem::test::SetupModuleFolder() + L"\\source\\icons\\install5.ico");
  zem::test::ScratchFolder empty(L"zem tray frames");
  CTrayICon tray(testing::Machine(), empty.path());
  tray.Start();
  EXPECT_EQ(tray.frame_count(), 12u);
  EXPECT_EQ(tray.frame(0), nullptr);
  EXPECT_EQ(ShellCalls()[0].data.hIcon, nullptr);
  tray.Stop();
}

TEST_F(TrayIconTest, TheOwnersWindowTimerAdvancesTheFrames) {
  zem::ui::testing::RecordingWindow owner;
  CTrayICon tray(testing::Machine(), zem::test::SetupModuleFolder());
  tray.SetOwner(owner.hwnd());
  tray.Start();
  EXPECT_TRUE(zem::ui::testing::PumpUntil([] { return ShellCalls().size() >= 4; }));
  EXPECT_GE(tray.current_frame(), 3u);
  tray.Stop();
}

struct ShellResult {
  DWORD message;
  BOOL ok;
};

// The real machine's shell calls, with their results kept.
class RealShell : public testing::RecordingMachine {
 public:
  BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data) override {
    const BOOL ok = zem::machine::RealRunMachine().NotifyIcon(message, data);
    results.push_back({message, ok});
    return ok;
  }
  std::vector<ShellResult> results;
};

TEST_F(TrayIconTest, TheRealShellTakesTheIcon) {
  // The shell keeps its icons in the task bar's window; a session without a
  // desktop (Wine's null driver) has none, and every call fails there.
  if (!::FindWindowW(L"Shell_TrayWnd", nullptr)) GTEST_SKIP() << "no task bar in this session";
  RealShell shell;
  zem::ui::testing::RecordingWindow owner;
  CTrayICon tray(shell, zem::test::SetupModuleFolder());
  tray.SetOwner(owner.hwnd());
  tray.SetInstallMode(true);
  tray.Start();
  tray.OnTimer();
  tray.Stop();
  ASSERT_EQ(shell.results.size(), 3u);
  EXPECT_EQ(shell.results[0].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(shell.results[1].message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(shell.results[2].message, static_cast<DWORD>(NIM_DELETE));
  for (const ShellResult& result : shell.results) EXPECT_TRUE(result.ok) << result.message;
}

}  // namespace
}  // namespace zem::ui::pages
