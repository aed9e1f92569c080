// LoadUiString over the shipped string table, a replacement source, and
// reads from several threads.
#include "config/win/ui_strings.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/utf.h"
#include "base/win/trace.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

// Checks string look-up and the trace log through their public functions. The string tests work on
// state the whole process shares: a table loaded from a file, and an optional source function that
// takes precedence over it. Each of them loads the shipped table first or puts it back at the end,
// so that no test depends on what another left behind. The log tests read a file back after
// closing the log.
TEST(UiStringsTest, ShippedTableHoldsTheTextsThisAreaUses) {
  testing::UseShippedStringTable();
  struct Entry {
    int id;
    const wchar_t* text;
  } entries[] = {
      {config::kUiStartupShortcut, L"开机启动快捷方式"},
      {config::kUiGroupClientLinkName, L"Nubiset.LNK"},
      {config::kUiProgramGroupShortcut, L"程序组快捷方式"},
      {config::kUiShortcutsCreated, L"快捷方式创建成功"},
      {config::kUiDllsUnregistered, L"DLL反注册成功"},
      {config::kUiDesktopShortcut, L"桌面快捷方式"},
      {config::kUiDllsRegistered, L"DLL成功注册"},
      {config::kUiGroupUninstallLinkName, L"卸载.LNK"},
      {config::kUiRegistryWritten, L"成功写入注册表信息"},
      {config::kUiUninstallRegistryGroup, L"uninstall相关注册表信息"},
      {config::kUiGroupHelpLinkName, L"帮助.LNK"},
      {config::kUiProductDisplayName, L"Nubiset"},
      {config::kUiQuickLaunchLinkPath, L"\\Microsoft\\Internet Explorer\\Quick Launch\\Nubiset.LNK"},
      {config::kUiProtocolRegistryGroup, L"Corvane相关注册表信息"},
      {config::kUiRegistryLeftAlone, L"不改动注册表信息"},
      {config::kUiQuickLaunchShortcut, L"快速启动栏快捷方式"},
      {config::kUiRegistryRemoved, L"注册表信息"},
      {config::kUiDesktopLinkPath, L"\\Nubiset.LNK"},
  };
  for (const Entry& entry : entries) EXPECT_EQ(config::LoadUiString(entry.id), entry.text) << entry.id;
  EXPECT_EQ(config::LoadUiString(0), L"");
  EXPECT_EQ(config::LoadUiString(70000), L"");
}

std::wstring FakeSource(int id) { return L"engine " + std::to_wstring(id); }

TEST(UiStringsTest, AnInstalledSourceTakesOver) {
  testing::UseShippedStringTable();
  // The source wins over the loaded table, so 723 gives "engine 723". Passing nullptr brings the
  // table back; without that step later tests would read FakeSource's texts.
  config::SetUiStringSource(&FakeSource);
  EXPECT_EQ(config::LoadUiString(723), L"engine 723");
  config::SetUiStringSource(nullptr);
  EXPECT_EQ(config::LoadUiString(723), L"Nubiset");
}

TEST(UiStringsTest, InvalidOrMissingFileLeavesNoTable) {
  testing::ScratchFolder scratch;
  const std::wstring bad = scratch.Join(L"bad.res");
  ASSERT_TRUE(testing::WriteBytes(bad, "723\tNubiset\nnot a line\n"));
  EXPECT_FALSE(config::SetUiStringTableFile(bad));
  // One malformed line rejects the whole file: the well-formed 723 line before it is not kept, and
  // no text from an earlier table shows through either.
  EXPECT_EQ(config::LoadUiString(723), L"");
  EXPECT_FALSE(config::SetUiStringTableFile(scratch.Join(L"missing.res")));
  const std::wstring good = scratch.Join(L"good.res");
  // The byte order mark has to be skipped for "#" to be seen as the start of the line. The ids are
  // out of order with a gap at 2, and the file holds a backslash and an "n", which the loader
  // turns into a CR LF pair.
  ASSERT_TRUE(testing::WriteBytes(good, "\xEF\xBB\xBF# comment\r\n3\tthree\\nlines\r\n1\tone\r\n"));
  EXPECT_TRUE(config::SetUiStringTableFile(good));
  EXPECT_EQ(config::LoadUiString(1), L"one");
  EXPECT_EQ(config::LoadUiString(2), L"");
  EXPECT_EQ(config::LoadUiString(3), L"three\r\nlines");
  testing::UseShippedStringTable();
}

TEST(UiStringsTest, WorkerThreadsReadWhileTheTableIsReplaced) {
  testing::UseShippedStringTable();
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&wrong] {
      for (int i = 0; i < 2000; ++i) {
        std::wstring text = config::LoadUiString(723);
        if (text != L"Nubiset") ++wrong;
      }
    });
  }
  // The main thread reloads the table 50 times against 3 x 2000 reads. A reader that met an empty
  // or half-filled table would raise |wrong|, which is read after the joins.
  for (int i = 0; i < 50; ++i) testing::UseShippedStringTable();
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(TraceTest, WritesOneUtf8LinePerRecordWhileALogIsOpen) {
  testing::ScratchFolder scratch;
  const std::wstring log = scratch.Join(L"setup.log");
  ASSERT_TRUE(win::OpenTraceLog(log));
  win::Trace("RegProcess::WriteUninstallRegistry", L"DisplayName = 中文\nnext");
  win::Trace("CInstall::Run", L"second");
  win::CloseTraceLog();
  win::Trace("CInstall::Run", L"discarded");
  std::string text = testing::ReadBytes(log);
  size_t first_end = text.find("\r\n");
  ASSERT_NE(first_end, std::string::npos) << text;
  std::string first = text.substr(0, first_end);
  // The line break inside the text becomes a space, which keeps a record on one line; the escaped
  // bytes are the two Chinese characters in UTF-8.
  EXPECT_NE(first.find("RegProcess::WriteUninstallRegistry: DisplayName = \xE4\xB8\xAD\xE6\x96\x87 next"),
            std::string::npos)
      << first;
  EXPECT_NE(text.find("CInstall::Run: second\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("discarded"), std::string::npos) << text;
  // The rest after the first line has size - first_end - 2 bytes, so a CR LF at its very end
  // starts 2 earlier. With size 50 and first_end 28, the rest is 20 bytes and the match must be at
  // 18.
  EXPECT_EQ(text.substr(first_end + 2).find("\r\n"), text.size() - first_end - 4);  // two lines
}

// The log is a new file or none: an existing file (someone else's, or the
// log of an earlier run) is neither appended to nor truncated, and records
// are then discarded rather than sent to an earlier log.
TEST(TraceTest, OpensOnlyANewFile) {
  testing::ScratchFolder scratch;
  const std::wstring earlier = scratch.Join(L"earlier.log");
  const std::wstring existing = scratch.Join(L"existing.log");
  ASSERT_TRUE(testing::WriteBytes(existing, "theirs"));
  ASSERT_TRUE(win::OpenTraceLog(earlier));
  EXPECT_FALSE(win::OpenTraceLog(existing));
  win::Trace("TraceTest", L"after the refused open");
  EXPECT_FALSE(win::OpenTraceLog(earlier));  // its own earlier log is no exception
  win::Trace("TraceTest", L"again");
  EXPECT_FALSE(win::OpenTraceLog(scratch.Join(L"missing\\x.log")));
  EXPECT_FALSE(win::OpenTraceLog(L""));
  win::CloseTraceLog();
  EXPECT_EQ(testing::ReadBytes(existing), "theirs");
  // Empty also means that opening a log writes nothing by itself.
  EXPECT_EQ(testing::ReadBytes(earlier), "");
}

TEST(TraceTest, DefaultLogIsNamedAfterTheProgramAndTheTime) {
  const std::wstring path = win::DefaultTraceLogPath(L"C:\\Temp", L"C:\\x.y\\ZEMSetup.exe");
  // The time varies, so the length is compared with a sample name, then the 17 characters up to
  // the dash and the extension. The dot in the folder "x.y" must not be taken for the start of the
  // extension.
  ASSERT_EQ(path.size(), std::wstring(L"C:\\Temp\\ZEMSetup-20261216-235959.log").size()) << WideToUtf8(path);
  EXPECT_EQ(path.compare(0, 17, L"C:\\Temp\\ZEMSetup-"), 0) << WideToUtf8(path);
  EXPECT_EQ(path.substr(path.size() - 4), L".log");
  EXPECT_EQ(win::DefaultTraceLogPath(L"", L"ZEMSetup.exe"), L"");
}

// Run only as a child of the next test, with ZEM_SETUP_LOG set.
TEST(TraceTest, DISABLED_ChildTracesWithALogVariableSet) {
  win::Trace("TraceTest::Child", L"from the environment");
}

// The environment names no log: a process that can set the user's
// environment must not choose a file an elevated run writes to.
TEST(TraceTest, EnvironmentVariableNamesNoLogFile) {
  testing::ScratchFolder scratch;
  const std::wstring log = scratch.Join(L"env setup.log");
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZEM_SETUP_LOG", log.c_str()));
  // A process gets its copy of the environment when it is created, so the variable has to be set
  // before this call and can be cleared right after it.
  win::ScopedHandle child = testing::StartProgram(
      self, L"--gtest_also_run_disabled_tests --gtest_filter=TraceTest.DISABLED_ChildTracesWithALogVariableSet");
  ::SetEnvironmentVariableW(L"ZEM_SETUP_LOG", nullptr);
  ASSERT_TRUE(child.IsValid());
  ASSERT_EQ(::WaitForSingleObject(child.Get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_FALSE(::GetFileAttributesW(log.c_str()) != INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace zem::system
