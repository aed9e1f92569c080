// The staged demo product: its files and icons, and the URL-protocol
// handler started through the open command the registry records hold.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "demo/demo_product.h"
#include "system/environment.h"
#include "system/reg_process.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::Exists;

// The checks are EXPECTs, so one run reports every missing file. ExtractIconExW with index -1 and
// no output arrays extracts nothing and returns the number of icons.
TEST(DemoProductTest, HoldsEveryFileTheInstallerNames) {
  const std::wstring product = testing::DemoProductFolder();
  for (const wchar_t* file :
       {L"ZEM.exe", L"ZEM-Guard.exe", L"Rovik.exe", L"uninst.exe", L"GlyphMotion.dll", L"TalvoxPAx\\TalvoxPAx.dll",
        L"vc_red.msi", L"build.ini", L"source\\icons\\Corvane.ico", L"source\\icons\\uninst.ico"}) {
    EXPECT_TRUE(Exists(product + L"\\" + file)) << testing::Describe(testing::Report{0, 0, file});
  }
  // Icon index 0 of the client, index 1 of the protocol handler.
  EXPECT_GE(::ExtractIconExW((product + L"\\ZEM.exe").c_str(), -1, nullptr, nullptr, 0), 1u);
  // Exactly two icons make index 1 valid and the last one.
  EXPECT_EQ(::ExtractIconExW((product + L"\\Rovik.exe").c_str(), -1, nullptr, nullptr, 0), 2u);
  EXPECT_GE(::ExtractIconExW((product + L"\\source\\icons\\Corvane.ico").c_str(), -1, nullptr, nullptr, 0), 1u);
}

// Registers a copy of the product, fills in the registered command as the shell would, runs it,
// and splits the command line the handler recorded.
TEST(DemoProductTest, ProtocolOpenCommandPassesTheUrlAsOneArgument) {
  testing::ScratchFolder scratch(L"zem url test");
  // Spaces in both the scratch name and this path would split the program path if its quotes were
  // lost.
  const std::wstring folder = scratch.Join(L"Program Files\\ZEM Demo");
  ::CreateDirectoryW(scratch.Join(L"Program Files").c_str(), nullptr);
  ASSERT_TRUE(testing::CopyTree(testing::DemoProductFolder(), folder));
  std::wstring command;
  {
    testing::RegistryRedirect redirect;
    ASSERT_TRUE(redirect.ok());
    ASSERT_TRUE(RegProcess(folder.c_str(), nullptr).WriteCorvaneRegistry());
    command = testing::RegString(HKEY_CLASSES_ROOT, L"ZEM\\shell\\open\\command", nullptr);
  }
  // The space after "a" would make a third argument if %1 stood unquoted.
  const std::wstring url = L"ZEM://join?room=a b&x=1";
  size_t placeholder = command.find(L"%1");
  // Must stop here, since replace() throws when given npos.
  ASSERT_NE(placeholder, std::wstring::npos) << testing::Describe(testing::Report{0, 0, command});
  command.replace(placeholder, 2, url);
  // The registered command starts with the quoted program.
  const size_t program_end = command.find(L'"', 1);
  ASSERT_TRUE(command[0] == L'"' && program_end != std::wstring::npos) << testing::Describe(testing::Report{0, 0, command});
  ASSERT_TRUE(LaunchProcess(command.substr(1, program_end - 1), command.substr(program_end + 2), true));
  std::string recorded = testing::ReadBytes(folder + L"\\" + demo::kUrlHandlerLog);
  // The program path and the URL each arrive whole.
  int argc = 0;
  // CommandLineToArgvW splits only at spaces and tabs, so a line end left on would stick to the
  // URL.
  std::wstring line(recorded.begin(), recorded.end());
  while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
  LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  // Guards the argv[1] read below.
  ASSERT_EQ(argc, 2) << recorded;
  EXPECT_EQ(std::wstring(argv[0]), folder + L"\\Rovik.exe");
  EXPECT_EQ(std::wstring(argv[1]), url);
  ::LocalFree(argv);
}

}  // namespace
}  // namespace zem::system
