#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"

namespace zem::app {
namespace {

struct Case {
  const wchar_t* arguments;
  bool go_on;
  int no_show, plugs_man, usb_phone;
  const wchar_t* phone_folder;
};

TEST(CommandLineTest, SwitchTable) {
  const Case cases[] = {
      {L"", true, 0, 0, 0, L""},
      {L"NOSHOW", true, 1, 0, 0, L""},
      {L"noshow", true, 0, 0, 0, L""},                  // case-sensitive
      {L"xxNOSHOWyy", true, 1, 0, 0, L""},              // substring anywhere
      {L"/NOSHOW", true, 1, 0, 0, L""},
      {L"PlugsMan", true, 0, 1, 0, L""},
      {L"NOSHOW PlugsMan", true, 1, 0, 0, L""},         // NOSHOW wins
      {L"NOSHOW UsbPhone", true, 1, 0, 0, L""},         // folder not examined
      {L"PlugsMan UsbPhone -p C:\\x", true, 0, 1, 0, L""},
      {L"UsbPhone -p \"C:\\My Phone\"", true, 0, 0, 1, L"C:\\My Phone"},
      {L"UsbPhone -p C:\\My Phone\\dir", true, 0, 0, 1, L"C:\\My Phone\\dir"},
      {L"UsbPhone -p \"C:\\x\" ", false, 0, 0, 0, L""},  // only end quotes go: a quote stays
      {L"UsbPhone -p \"\"C:\\x\"\"", true, 0, 0, 1, L"C:\\x"},
      {L"UsbPhone -p  C:\\x", false, 0, 0, 0, L""},           // spaces stay: not absolute
      {L"-p D:\\a UsbPhone", true, 0, 0, 1, L"D:\\a UsbPhone"}, // first "-p " wins
      {L"UsbPhone -p a -p b", false, 0, 0, 0, L""},        // relative
      {L"UsbPhone -p D:\\a -p b", true, 0, 0, 1, L"D:\\a -p b"},
      {L"UsbPhone", false, 0, 0, 0, L""},
      {L"UsbPhone -p", false, 0, 0, 0, L""},            // no trailing space
      {L"UsbPhone -p ", false, 0, 0, 0, L""},           // nothing after it
      {L"UsbPhone -p \"\"", false, 0, 0, 0, L""},       // nothing but quotes
      {L"UsbPhone -P C:\\x", false, 0, 0, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "arguments: " << std::wstring(c.arguments).size()
                                    << " chars, case #" << (&c - cases));
    RunFlags flags;
    flags.no_show = 1;  // must start cleared
    flags.phone_folder = L"stale";
    EXPECT_EQ(ParseCommandLine(c.arguments, &flags), c.go_on);
    if (!c.go_on) continue;
    EXPECT_EQ(flags.no_show, c.no_show);
    EXPECT_EQ(flags.plugs_man, c.plugs_man);
    EXPECT_EQ(flags.usb_phone, c.usb_phone);
    EXPECT_EQ(flags.phone_folder, c.phone_folder);
  }
}

// The folder of "UsbPhone -p" must be one a Windows path can be; otherwise
// the run ends at once (1639) instead of waiting for an extraction that
// cannot start.
TEST(CommandLineTest, PhoneFolderMustBeAWindowsPath) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"E:\\Phone Apps\\ZEM", true},
      {L"E:/Phone/ZEM", true},
      {L"e:\\", true},                       // a root is a path (whether it may be used is decided later)
      {L"\\\\phone\\share\\ZEM", true},
      {L"\\\\phone\\share", true},
      {L"E:\\a\\com10\\CONSOLE", true},      // ordinary names
      {L"", false},
      {L"ZEM", false},                         // relative
      {L"\\ZEM", false},                       // no drive
      {L"E:ZEM", false},                       // drive-relative
      {L"E:", false},
      {L"\\\\phone", false},                  // no share
      {L"\\\\\\share", false},
      {L"E:\\a\"b", false},                   // quote inside
      {L"E:\\a|b", false},
      {L"E:\\a<b", false},
      {L"E:\\a?", false},
      {L"E:\\a*", false},
      {L"E:\\a\tb", false},                   // control character
      {L"E:\\a:b", false},                     // stream colon
      {L"E:\\CON", false},                     // devices
      {L"E:\\a\\nul.txt", false},
      {L"E:\\a\\LPT1\\b", false},
      {L"E:\\a\\..\\b", false},                // walks up
      {L"E:\\a\\ . \\b", false},               // stripped to nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    EXPECT_EQ(IsUsablePhoneFolder(c.first), c.second);
    RunFlags flags;
    EXPECT_EQ(ParseCommandLine(std::wstring(L"UsbPhone -p \"") + c.first + L"\"", &flags), c.second);
  }
  EXPECT_FALSE(IsUsablePhoneFolder(L"E:\\" + std::wstring(300, L'a')));
}

// "/LOG" is a word of its own and is cut out before the other switches are
// looked for: a log path never turns a mode on nor joins the phone folder.
TEST(CommandLineTest, LogSwitchTable) {
  struct {
    const wchar_t* arguments;
    bool go_on;
    int no_show, plugs_man, usb_phone;
    const wchar_t* phone_folder;
    bool log;
    const wchar_t* log_file;
  } const cases[] = {
      {L"/LOG", true, 0, 0, 0, L"", true, L""},
      {L"/LOG=C:\\logs\\setup.log", true, 0, 0, 0, L"", true, L"C:\\logs\\setup.log"},
      {L"NOSHOW /LOG=C:\\s.log", true, 1, 0, 0, L"", true, L"C:\\s.log"},
      {L"/LOG=C:\\s.log NOSHOW", true, 1, 0, 0, L"", true, L"C:\\s.log"},
      {L"/LOG=C:\\NOSHOW\\setup.log", true, 0, 0, 0, L"", true, L"C:\\NOSHOW\\setup.log"},
      {L"/LOG=C:\\PlugsMan.log", true, 0, 0, 0, L"", true, L"C:\\PlugsMan.log"},
      // UsbPhone without "-p " would end the run: from the log path it must not.
      {L"/LOG=C:\\UsbPhone.log", true, 0, 0, 0, L"", true, L"C:\\UsbPhone.log"},
      {L"/LOG=\"C:\\My UsbPhone -p x\\NOSHOW.log\"", true, 0, 0, 0, L"", true,
       L"C:\\My UsbPhone -p x\\NOSHOW.log"},
      {L"/LOG=\"C:\\a b\\s.log\" PlugsMan", true, 0, 1, 0, L"", true, L"C:\\a b\\s.log"},
      // After the phone folder: not part of it.
      {L"UsbPhone -p \"C:\\x\" /LOG=C:\\s.log", true, 0, 0, 1, L"C:\\x", true, L"C:\\s.log"},
      {L"UsbPhone /LOG=C:\\s.log -p C:\\x", true, 0, 0, 1, L"C:\\x", true, L"C:\\s.log"},
      // The word ends at a blank; the "-p " in it is no folder mark.
      {L"UsbPhone /LOG=C:\\x-p .log", false, 0, 0, 0, L"", true, L"C:\\x-p"},
      // Not the switch: another word, not after a blank, inside quotes, lower case.
      {L"/LOGX", true, 0, 0, 0, L"", false, L""},
      {L"x/LOG=C:\\s.log", true, 0, 0, 0, L"", false, L""},
      {L"/log=C:\\s.log", true, 0, 0, 0, L"", false, L""},
      {L"UsbPhone -p \"C:\\a /LOG=b\"", true, 0, 0, 1, L"C:\\a /LOG=b", false, L""},
      {L"/LOG=", true, 0, 0, 0, L"", true, L""},
      {L"/LOG=a /LOG=b", true, 0, 0, 0, L"", true, L"a"},  // the first counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    RunFlags flags;
    flags.log.present = true;  // must start cleared
    flags.log.file = L"stale";
    EXPECT_EQ(ParseCommandLine(c.arguments, &flags), c.go_on);
    EXPECT_EQ(flags.no_show, c.no_show);
    EXPECT_EQ(flags.plugs_man, c.plugs_man);
    EXPECT_EQ(flags.usb_phone, c.usb_phone);
    EXPECT_EQ(flags.phone_folder, c.phone_folder);
    EXPECT_EQ(flags.log.present, c.log);
    EXPECT_EQ(flags.log.file, c.log_file);
  }
}

// "/DIR=FOLDER" is a word switch as "/LOG" is, taken out before the
// substring switches are looked for, and beside "/LOG".
TEST(CommandLineTest, DirSwitchTable) {
  struct {
    const wchar_t* arguments;
    bool go_on;
    int no_show, usb_phone;
    const wchar_t* phone_folder;
    bool dir;
    const wchar_t* dir_folder;
    const wchar_t* log_file;
  } const cases[] = {
      {L"", true, 0, 0, L"", false, L"", L""},
      {L"NOSHOW /DIR=D:\\Apps", true, 1, 0, L"", true, L"D:\\Apps", L""},
      {L"/DIR=D:\\Apps NOSHOW", true, 1, 0, L"", true, L"D:\\Apps", L""},
      {L"/DIR=\"C:\\Program Files\\Team Chat\" NOSHOW", true, 1, 0, L"", true, L"C:\\Program Files\\Team Chat",
       L""},
      // The folder turns no switch on.
      {L"/DIR=C:\\NOSHOW", true, 0, 0, L"", true, L"C:\\NOSHOW", L""},
      {L"/DIR=C:\\UsbPhone", true, 0, 0, L"", true, L"C:\\UsbPhone", L""},
      {L"/DIR=\"C:\\a /LOG=b\" /LOG=C:\\s.log", true, 0, 0, L"", true, L"C:\\a /LOG=b", L"C:\\s.log"},
      {L"/LOG=C:\\s.log /DIR=D:\\x", true, 0, 0, L"", true, L"D:\\x", L"C:\\s.log"},
      {L"/LOG=\"C:\\a /DIR=b\\s.log\"", true, 0, 0, L"", false, L"", L"C:\\a /DIR=b\\s.log"},
      // Not part of the phone folder.
      {L"UsbPhone -p E:\\phone /DIR=D:\\x", true, 0, 1, L"E:\\phone", true, L"D:\\x", L""},
      // Present without a folder.
      {L"/DIR NOSHOW", true, 1, 0, L"", true, L"", L""},
      {L"/DIR=", true, 0, 0, L"", true, L"", L""},
      // Not the switch.
      {L"/DIRX=D:\\x", true, 0, 0, L"", false, L"", L""},
      {L"/dir=D:\\x", true, 0, 0, L"", false, L"", L""},
      {L"x/DIR=D:\\x", true, 0, 0, L"", false, L"", L""},
      {L"/DIR=a /DIR=b", true, 0, 0, L"", true, L"a", L""},  // the first counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    RunFlags flags;
    flags.dir_present = true;  // must start cleared
    flags.dir_folder = L"stale";
    EXPECT_EQ(ParseCommandLine(c.arguments, &flags), c.go_on);
    EXPECT_EQ(flags.no_show, c.no_show);
    EXPECT_EQ(flags.usb_phone, c.usb_phone);
    EXPECT_EQ(flags.phone_folder, c.phone_folder);
    EXPECT_EQ(flags.dir_present, c.dir);
    EXPECT_EQ(flags.dir_folder, c.dir_folder);
    EXPECT_EQ(flags.log.file, c.log_file);
  }
}

// "/DIR" and "/LOG" as scripts, deployment tools and programs pass them to
// CreateProcess (an argument with a blank quoted whole, a trailing
// backslash doubled before the closing quote) and as a person types them
// at a prompt; a switch of ours whose quote never closes ends the run.
TEST(CommandLineTest, QuotedSwitchesAsProgramsAndPromptsWriteThem) {
  struct {
    const wchar_t* arguments;
    bool go_on;
    int no_show;
    const wchar_t* dir_folder;  // null: no /DIR
    const wchar_t* log_file;    // null: no /LOG
  } const cases[] = {
      // The whole argument quoted (CreateProcess callers, PowerShell, cmd).
      {L"NOSHOW \"/DIR=C:\\Deploy Here\"", true, 1, L"C:\\Deploy Here", nullptr},
      {L"\"/DIR=C:\\Deploy Here\" NOSHOW", true, 1, L"C:\\Deploy Here", nullptr},
      {L"\"/LOG=C:\\my logs\\s.log\" NOSHOW \"/DIR=D:\\x y\"", true, 1, L"D:\\x y", L"C:\\my logs\\s.log"},
      // The value quoted, or a quoted piece inside it.
      {L"NOSHOW /DIR=\"C:\\Deploy Here\"", true, 1, L"C:\\Deploy Here", nullptr},
      {L"NOSHOW /DIR=C:\\Deploy\" \"Here", true, 1, L"C:\\Deploy Here", nullptr},
      // A trailing backslash: doubled by programs, single when typed.
      {L"NOSHOW \"/DIR=C:\\Deploy Here\\\\\"", true, 1, L"C:\\Deploy Here\\", nullptr},
      {L"NOSHOW /DIR=\"D:\\Apps\\\"", true, 1, L"D:\\Apps\\", nullptr},
      // No blank: quoting changes nothing.
      {L"\"NOSHOW\" \"/DIR=D:\\Apps\"", true, 1, L"D:\\Apps", nullptr},
      // Quoted, but inside another argument: not ours.
      {L"NOSHOW \"x /DIR=D:\\Apps\"", true, 1, nullptr, nullptr},
      // A quote that never closes: never ignored, never guessed at.
      // (The refusal names the switch: "/DIR" where a folder is given.)
      {L"NOSHOW /DIR=\"C:\\Deploy Here", false, 1, L"", nullptr},
      {L"NOSHOW \"/DIR=C:\\Deploy Here", false, 1, L"", nullptr},
      {L"/LOG=\"C:\\a b NOSHOW", false, 0, nullptr, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    RunFlags flags;
    const bool go_on = ParseCommandLine(c.arguments, &flags);
    EXPECT_EQ(go_on, c.go_on);
    if (!go_on) {
      EXPECT_NE(flags.refusal.find(c.dir_folder ? L"/DIR cannot be read" : L"/LOG cannot be read"),
                std::wstring::npos)
          << WideToUtf8(flags.refusal);
      continue;
    }
    EXPECT_TRUE(flags.refusal.empty());
    EXPECT_EQ(flags.no_show, c.no_show);
    EXPECT_EQ(flags.dir_present, c.dir_folder != nullptr);
    EXPECT_EQ(flags.dir_folder, c.dir_folder ? c.dir_folder : L"");
    EXPECT_EQ(flags.log.present, c.log_file != nullptr);
    EXPECT_EQ(flags.log.file, c.log_file ? c.log_file : L"");
  }
}

// Every switch taken is logged with its value; the folder "/DIR" gives is
// the one the run will use.
TEST(CommandLineTest, SwitchesTakenAreDescribed) {
  RunFlags flags;
  ASSERT_TRUE(ParseCommandLine(L"NOSHOW \"/DIR=D:\\Deploy Here\" /LOG", &flags));
  EXPECT_EQ(DescribeSwitches(flags),
            (std::vector<std::wstring>{L"NOSHOW", L"/DIR: \"\"/DIR=D:\\Deploy Here\"\" gives D:\\Deploy Here\\ZEM",
                                       L"/LOG: the default file"}));
  ASSERT_TRUE(ParseCommandLine(L"UsbPhone /DIR=C: -p E:\\phone", &flags));
  EXPECT_EQ(DescribeSwitches(flags),
            (std::vector<std::wstring>{L"UsbPhone: folder E:\\phone", L"/DIR: \"/DIR=C:\" gives no usable folder"}));
  ASSERT_TRUE(ParseCommandLine(L"/PLAN=C:\\p.json /REPORT", &flags));
  EXPECT_EQ(DescribeSwitches(flags), (std::vector<std::wstring>{L"/REPORT: no file named", L"/PLAN: C:\\p.json"}));
  ASSERT_TRUE(ParseCommandLine(L"", &flags));
  EXPECT_TRUE(DescribeSwitches(flags).empty());
}

// "/REPORT=FILE" and "/PLAN=FILE" are word switches beside "/LOG" and
// "/DIR": a path with blanks, the whole argument quoted, never turning
// another switch on nor ending up in the phone folder; an unreadable one
// refuses the command line.
TEST(CommandLineTest, ReportAndPlanSwitchTable) {
  struct {
    const wchar_t* arguments;
    bool go_on;
    int no_show, plugs_man, usb_phone;
    const wchar_t* report;  // null: no switch
    const wchar_t* plan;    // null: no switch
    const wchar_t* dir;     // null: no switch
  } const cases[] = {
      {L"NOSHOW /REPORT=C:\\r.json", true, 1, 0, 0, L"C:\\r.json", nullptr, nullptr},
      {L"/REPORT=\"C:\\my reports\\r.json\" NOSHOW", true, 1, 0, 0, L"C:\\my reports\\r.json", nullptr, nullptr},
      {L"\"/REPORT=C:\\my reports\\r.json\" PlugsMan", true, 0, 1, 0, L"C:\\my reports\\r.json", nullptr, nullptr},
      // The path turns nothing on.
      {L"/REPORT=C:\\NOSHOW\\PlugsMan.json", true, 0, 0, 0, L"C:\\NOSHOW\\PlugsMan.json", nullptr, nullptr},
      {L"/PLAN=\"C:\\UsbPhone -p x\\p.json\"", true, 0, 0, 0, nullptr, L"C:\\UsbPhone -p x\\p.json", nullptr},
      // Not part of the phone folder.
      {L"UsbPhone -p E:\\phone /REPORT=C:\\a.json", true, 0, 0, 1, L"C:\\a.json", nullptr, nullptr},
      // The first one counts.
      {L"NOSHOW /REPORT=C:\\a.json /REPORT=C:\\b.json", true, 1, 0, 0, L"C:\\a.json", nullptr, nullptr},
      // All four word switches at once, none inside another.
      {L"/PLAN=C:\\p.json \"/DIR=D:\\x /REPORT=y\" /REPORT=C:\\r.json /LOG=C:\\s.log NOSHOW", true, 1, 0, 0,
       L"C:\\r.json", L"C:\\p.json", L"D:\\x /REPORT=y"},
      // Present without a file.
      {L"/REPORT NOSHOW", true, 1, 0, 0, L"", nullptr, nullptr},
      {L"/PLAN=", true, 0, 0, 0, nullptr, L"", nullptr},
      // Not the switch.
      {L"/REPORTS=C:\\r.json /report=C:\\r.json x/PLAN=C:\\p", true, 0, 0, 0, nullptr, nullptr, nullptr},
      // A quote that never closes.
      {L"NOSHOW /REPORT=\"C:\\a b", false, 0, 0, 0, L"", nullptr, nullptr},
      {L"/PLAN=\"C:\\a b NOSHOW", false, 0, 0, 0, nullptr, L"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    RunFlags flags;
    flags.report.present = true;  // must start cleared
    EXPECT_EQ(ParseCommandLine(c.arguments, &flags), c.go_on);
    if (!c.go_on) {
      EXPECT_NE(flags.refusal.find(c.report ? L"/REPORT cannot be read" : L"/PLAN cannot be read"),
                std::wstring::npos);
      continue;
    }
    EXPECT_EQ(flags.no_show, c.no_show);
    EXPECT_EQ(flags.plugs_man, c.plugs_man);
    EXPECT_EQ(flags.usb_phone, c.usb_phone);
    if (c.usb_phone) {
      EXPECT_EQ(flags.phone_folder, L"E:\\phone");
    }
    EXPECT_EQ(flags.report.present, c.report != nullptr);
    EXPECT_EQ(flags.report.file, c.report ? c.report : L"");
    EXPECT_EQ(flags.plan.present, c.plan != nullptr);
    EXPECT_EQ(flags.plan.file, c.plan ? c.plan : L"");
    EXPECT_EQ(flags.dir_present, c.dir != nullptr);
    EXPECT_EQ(flags.dir_folder, c.dir ? c.dir : L"");
  }
}

// The install folder of "/DIR=": the wizard's "\ZEM" rule on a folder that
// a Windows path can be.
TEST(CommandLineTest, InstallFolderFromDirSwitch) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"D:\\Apps", L"D:\\Apps\\ZEM"},
      {L"D:\\", L"D:\\ZEM"},
      {L"D:\\Apps\\zem\\", L"D:\\Apps\\zem"},
      {L"D:\\Apps\\ZEM//", L"D:\\Apps\\ZEM"},
      {L"C:\\Program Files\\Team Chat", L"C:\\Program Files\\Team Chat\\ZEM"},
      {L"\\\\server\\share\\apps", L"\\\\server\\share\\apps\\ZEM"},
      {L"D:\\Apps\\ZEMx", L"D:\\Apps\\ZEMx\\ZEM"},
      // Refused: nothing, relative, a drive without its root, characters
      // Windows refuses, a walk upwards, a device, no share.
      {L"", L""},
      {L"Apps", L""},
      {L"ZEM", L""},
      {L"C:", L""},
      {L"C:Apps", L""},
      {L"\\Apps", L""},
      {L"C:\\a|b", L""},
      {L"C:\\a\"b", L""},
      {L"C:\\a\\..\\..\\Windows", L""},
      {L"C:\\NUL", L""},
      {L"\\\\", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    EXPECT_EQ(InstallFolderFromDirSwitch(c.first), c.second);
  }
  // Short enough by itself, too long once "\ZEM" is added.
  const std::wstring long_folder = L"C:\\" + std::wstring(242, L'a');
  EXPECT_EQ(InstallFolderFromDirSwitch(long_folder), L"");
  const std::wstring shorter = long_folder.substr(0, long_folder.size() - 4);
  EXPECT_EQ(InstallFolderFromDirSwitch(shorter), shorter + L"\\ZEM");
}

TEST(CommandLineTest, ArgumentsAfterProgramName) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"ZEMSetup.exe NOSHOW", L"NOSHOW"},
      {L"\"C:\\Program Files\\x\\ZEMSetup.exe\" UsbPhone -p \"D:\\a b\"", L"UsbPhone -p \"D:\\a b\""},
      {L"  setup.exe   -p  x ", L"-p  x "},
      {L"setup.exe", L""},
      {L"\"C:\\a b\\setup.exe\"", L""},
      {L"", L""},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(ArgumentsAfterProgramName(line), expected);
  }
}

}  // namespace
}  // namespace zem::app
