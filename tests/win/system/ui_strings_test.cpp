// LoadUiString over the shipped string table, a replacement source, and
// reads from several threads.
#include "system/ui_strings.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/win/trace.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

TEST(UiStringsTest, ShippedTableHoldsTheTextsThisAreaUses) {
  testing::UseShippedStringTable();
  struct Entry {
    int id;
    const wchar_t* text;
  } entries[] = {
      {kUiStartupShortcut, L"开机启动快捷方式"},
      {kUiGroupClientLinkName, L"Nubiset.LNK"},
      {kUiProgramGroupShortcut, L"程序组快捷方式"},
      {kUiShortcutsCreated, L"快捷方式创建成功"},
      {kUiDllsUnregistered, L"DLL反注册成功"},
      {kUiDesktopShortcut, L"桌面快捷方式"},
      {kUiDllsRegistered, L"DLL成功注册"},
      {kUiGroupUninstallLinkName, L"卸载.LNK"},
      {kUiRegistryWritten, L"成功写入注册表信息"},
      {kUiUninstallRegistryGroup, L"uninstall相关注册表信息"},
      {kUiGroupHelpLinkName, L"帮助.LNK"},
      {kUiProductDisplayName, L"Nubiset"},
      {kUiQuickLaunchLinkPath, L"\\Microsoft\\Internet Explorer\\Quick Launch\\Nubiset.LNK"},
      {kUiProtocolRegistryGroup, L"Corvane相关注册表信息"},
      {kUiRegistryLeftAlone, L"不改动注册表信息"},
      {kUiQuickLaunchShortcut, L"快速启动栏快捷方式"},
      {kUiRegistryRemoved, L"注册表信息"},
      {kUiDesktopLinkPath, L"\\Nubiset.LNK"},
  };
  for (const Entry& entry : entries) EXPECT_EQ(LoadUiString(entry.id), entry.text) << entry.id;
  EXPECT_EQ(LoadUiString(0), L"");
  EXPECT_EQ(LoadUiString(70000), L"");
}

std::wstring FakeSource(int id) { return L"engine " + std::to_wstring(id); }

TEST(UiStringsTest, AnInstalledSourceTakesOver) {
  testing::UseShippedStringTable();
  SetUiStringSource(&FakeSource);
  EXPECT_EQ(LoadUiString(723), L"engine 723");
  SetUiStringSource(nullptr);
  EXPECT_EQ(LoadUiString(723), L"Nubiset");
}

TEST(UiStringsTest, InvalidOrMissingFileLeavesNoTable) {
  testing::ScratchFolder scratch;
  const std::wstring bad = scratch.Join(L"bad.res");
  ASSERT_TRUE(testing::WriteBytes(bad, "723\tNubiset\nnot a line\n"));
  EXPECT_FALSE(SetUiStringTableFile(bad));
  EXPECT_EQ(LoadUiString(723), L"");
  EXPECT_FALSE(SetUiStringTableFile(scratch.Join(L"missing.res")));
  const std::wstring good = scratch.Join(L"good.res");
  ASSERT_TRUE(testing::WriteBytes(good, "\xEF\xBB\xBF# comment\r\n3\tthree\\nlines\r\n1\tone\r\n"));
  EXPECT_TRUE(SetUiStringTableFile(good));
  EXPECT_EQ(LoadUiString(1), L"one");
  EXPECT_EQ(LoadUiString(2), L"");
  EXPECT_EQ(LoadUiString(3), L"three\r\nlines");
  testing::UseShippedStringTable();
}

TEST(UiStringsTest, WorkerThreadsReadWhileTheTableIsReplaced) {
  testing::UseShippedStringTable();
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&wrong] {
      for (int i = 0; i < 2000; ++i) {
        std::wstring text = LoadUiString(723);
        if (text != L"Nubiset") ++wrong;
      }
    });
  }
  for (int i = 0; i < 50; ++i) testing::UseShippedStringTable();
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(TraceTest, AppendsOneUtf8LinePerRecordWhenALogIsSet) {
  testing::ScratchFolder scratch;
  const std::wstring log = scratch.Join(L"setup.log");
  win::SetTraceFile(log);
  win::Trace("RegProcess::WriteUninstallRegistry", L"DisplayName = 中文\nnext");
  win::Trace("CInstall::Run", L"second");
  win::SetTraceFile(L"");
  win::Trace("CInstall::Run", L"discarded");
  std::string text = testing::ReadBytes(log);
  size_t first_end = text.find("\r\n");
  ASSERT_NE(first_end, std::string::npos) << text;
  std::string first = text.substr(0, first_end);
  EXPECT_NE(first.find("RegProcess::WriteUninstallRegistry: DisplayName = \xE4\xB8\xAD\xE6\x96\x87 next"),
            std::string::npos)
      << first;
  EXPECT_NE(text.find("CInstall::Run: second\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("discarded"), std::string::npos) << text;
  EXPECT_EQ(text.substr(first_end + 2).find("\r\n"), text.size() - first_end - 4);  // two lines
}

// Run only as a child of the next test, with ZEM_SETUP_LOG set.
TEST(TraceTest, DISABLED_ChildTracesIntoTheLogOfItsEnvironment) {
  win::Trace("TraceTest::Child", L"from the environment");
}

TEST(TraceTest, EnvironmentVariableNamesTheLogFile) {
  testing::ScratchFolder scratch;
  const std::wstring log = scratch.Join(L"env setup.log");
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_TRUE(::SetEnvironmentVariableW(win::kTraceLogVariable, log.c_str()));
  win::ScopedHandle child = testing::StartProgram(
      self, L"--gtest_also_run_disabled_tests --gtest_filter=TraceTest.DISABLED_ChildTracesIntoTheLogOfItsEnvironment");
  ::SetEnvironmentVariableW(win::kTraceLogVariable, nullptr);
  ASSERT_TRUE(child.IsValid());
  ASSERT_EQ(::WaitForSingleObject(child.Get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  std::string text = testing::ReadBytes(log);
  EXPECT_NE(text.find("TraceTest::Child: from the environment\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace zem::system
