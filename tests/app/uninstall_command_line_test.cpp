#include "app/uninstall_command_line.h"

#include <gtest/gtest.h>

namespace zem::app {
namespace {

TEST(UninstallCommandLineTest, SwitchesAndTheCopyMark) {
  struct {
    const wchar_t* arguments;
    int no_show, no_delete_temp;
    bool is_copy;
    uint32_t pid;
    const wchar_t* folder;
    uint32_t pipe = 0;
  } const cases[] = {
      {L"", 0, 0, false, 0, L""},
      {L"NOSHOW", 1, 0, false, 0, L""},
      {L"NODeleteTemp", 0, 1, false, 0, L""},
      {L"NODeleteTemp NOSHOW", 1, 0, false, 0, L""},
      {L"noshow", 0, 0, false, 0, L""},
      {L"NOSHOW /ZEMCOPY:1234 \"C:\\Program Files\\ZEM\"", 1, 0, true, 1234, L"C:\\Program Files\\ZEM"},
      {L" /ZEMCOPY:7 \"D:\\a\"", 0, 0, true, 7, L"D:\\a"},
      {L"/ZEMCOPY:7 \"D:\\a\"", 0, 0, true, 7, L"D:\\a"},  // the copy of a run without switches
      {L"NOSHOW/ZEMCOPY:7 \"D:\\a\"", 1, 0, false, 0, L""},  // a mark must follow a blank
      // A folder name never turns a switch on.
      {L" /ZEMCOPY:7 \"D:\\NOSHOW\\ZEM\"", 0, 0, true, 7, L"D:\\NOSHOW\\ZEM"},
      // Malformed marks are ignored: the whole text is the original's.
      {L"NODeleteTemp /ZEMCOPY:x \"D:\\a\"", 0, 1, false, 0, L""},
      {L" /ZEMCOPY:7 D:\\a", 0, 0, false, 0, L""},
      {L" /ZEMCOPY:7 \"\"", 0, 0, false, 0, L""},
      {L" /ZEMCOPY:7 \"D:\\a\" extra", 0, 0, false, 0, L""},
      {L" /ZEMCOPY:99999999999 \"D:\\a\"", 0, 0, false, 0, L""},
      // The verdict pipe after the process handle.
      {L"NOSHOW /ZEMCOPY:1234:88 \"C:\\ZEM\"", 1, 0, true, 1234, L"C:\\ZEM", 88},
      {L" /ZEMCOPY:7: \"D:\\a\"", 0, 0, false, 0, L""},
      {L" /ZEMCOPY:7:x \"D:\\a\"", 0, 0, false, 0, L""},
      {L" /ZEMCOPY:7:99999999999 \"D:\\a\"", 0, 0, false, 0, L""},
  };
  for (const auto& c : cases) {
    UninstallFlags flags = ParseUninstallCommandLine(c.arguments);
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    EXPECT_EQ(flags.no_show, c.no_show);
    EXPECT_EQ(flags.no_delete_temp, c.no_delete_temp);
    EXPECT_EQ(flags.is_copy, c.is_copy);
    EXPECT_EQ(flags.original_process_handle, c.pid);
    EXPECT_EQ(flags.install_folder, c.folder);
    EXPECT_EQ(flags.verdict_pipe_handle, c.pipe);
  }
}

// The uninstaller's "/LOG": cut out before NOSHOW and NODeleteTemp are
// looked for, and passed on to the copy with the other switches.
TEST(UninstallCommandLineTest, LogSwitchIsAWordOfItsOwnAndReachesTheCopy) {
  struct {
    const wchar_t* arguments;
    int no_show, no_delete_temp;
    bool log;
    const wchar_t* log_file;
  } const cases[] = {
      {L"/LOG", 0, 0, true, L""},
      {L"NOSHOW /LOG=C:\\u.log", 1, 0, true, L"C:\\u.log"},
      {L"/LOG=C:\\NOSHOW.log", 0, 0, true, L"C:\\NOSHOW.log"},
      {L"/LOG=\"C:\\NODeleteTemp dir\\u.log\"", 0, 0, true, L"C:\\NODeleteTemp dir\\u.log"},
      {L"/LOG=C:\\u.log /ZEMCOPY:7 \"D:\\a\"", 0, 0, true, L"C:\\u.log"},
      // Only the text before the mark: a folder is never a log.
      {L" /ZEMCOPY:7 \"D:\\a /LOG=x\"", 0, 0, false, L""},
      {L"/LOGS", 0, 0, false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    UninstallFlags flags = ParseUninstallCommandLine(c.arguments);
    EXPECT_EQ(flags.no_show, c.no_show);
    EXPECT_EQ(flags.no_delete_temp, c.no_delete_temp);
    EXPECT_EQ(flags.log.present, c.log);
    EXPECT_EQ(flags.log.file, c.log_file);
    UninstallFlags copy = ParseUninstallCommandLine(MakeCopyArguments(c.arguments, 9, 10, L"C:\\ZEM"));
    EXPECT_TRUE(copy.is_copy);
    EXPECT_EQ(copy.log.present, c.log);
    EXPECT_EQ(copy.log.file, c.log_file);
    EXPECT_EQ(copy.no_show, c.no_show);
  }
}

// "/REPORT=FILE" as "/LOG": a word of its own, taken before NOSHOW is
// looked for, and handed to the copy, which writes the report.
TEST(UninstallCommandLineTest, ReportSwitchReachesTheCopy) {
  struct {
    const wchar_t* arguments;
    int no_show;
    bool report;
    const wchar_t* file;
  } const cases[] = {
      {L"NOSHOW /REPORT=C:\\u.json", 1, true, L"C:\\u.json"},
      {L"\"/REPORT=C:\\NOSHOW dir\\u.json\" /LOG=C:\\u.log", 0, true, L"C:\\NOSHOW dir\\u.json"},
      {L"/REPORT=\"C:\\a b\\u.json\" NOSHOW", 1, true, L"C:\\a b\\u.json"},
      {L" /ZEMCOPY:7 \"D:\\a /REPORT=x\"", 0, false, L""},
      {L"/REPORTX=C:\\u.json", 0, false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    for (const UninstallFlags& flags :
         {ParseUninstallCommandLine(c.arguments),
          ParseUninstallCommandLine(MakeCopyArguments(c.arguments, 9, 10, L"C:\\ZEM"))}) {
      EXPECT_EQ(flags.no_show, c.no_show);
      EXPECT_EQ(flags.report.present, c.report);
      EXPECT_EQ(flags.report.file, c.file);
    }
  }
}

TEST(UninstallCommandLineTest, CopyArgumentsReadBack) {
  for (const wchar_t* original : {L"", L"NOSHOW", L"NODeleteTemp", L"NOSHOW /ZEMCOPY:1 \"X:\\old\""}) {
    // The copy's command line as the system hands it over: the program,
    // blanks, then these arguments.
    EXPECT_EQ(MakeCopyArguments(original, 1, 2, L"C:\\x").front(), std::wstring(original).empty() ? L'/' : original[0]);
    std::wstring copy = MakeCopyArguments(original, 4242, 4300, L"C:\\Program Files (x86)\\ZEM");
    UninstallFlags flags = ParseUninstallCommandLine(copy);
    EXPECT_TRUE(flags.is_copy);
    EXPECT_EQ(flags.original_process_handle, 4242u);
    EXPECT_EQ(flags.verdict_pipe_handle, 4300u);
    EXPECT_EQ(flags.install_folder, L"C:\\Program Files (x86)\\ZEM");
    EXPECT_EQ(flags.no_show, ParseUninstallCommandLine(original).no_show);
  }
}

}  // namespace
}  // namespace zem::app
