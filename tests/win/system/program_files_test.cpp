// Program Files as the system names it: the choice between the process's
// own folder and the 64-bit one, the real folder of the test prefix, and
// what lies inside Program Files.
#include "system/program_files.h"

#include <gtest/gtest.h>

namespace zem::system {
namespace {

TEST(ProgramFiles, ChoosesTheNativeFolder) {
  struct Case {
    const char* what;
    ProgramFilesProbe probe;
    const wchar_t* expected;
  } cases[] = {
      {"64-bit process", {false, L"D:\\Programme", L""}, L"D:\\Programme"},
      {"32-bit on 64-bit Windows: the 64-bit folder", {true, L"C:\\Program Files (x86)", L"E:\\Apps64\\"},
       L"E:\\Apps64"},
      {"32-bit on 64-bit Windows, value unread", {true, L"C:\\Program Files (x86)", L""},
       L"C:\\Program Files (x86)"},
      {"32-bit Windows", {false, L"C:\\Programs", L"Z:\\ignored"}, L"C:\\Programs"},
      {"nothing known", {false, L"", L""}, L"C:\\Program Files"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseProgramFilesFolder(c.probe), c.expected) << c.what;
}

// A standard system keeps the folder it always had.
TEST(ProgramFiles, StandardSystemProposesProgramFilesZem) {
  EXPECT_EQ(ProgramFilesFolder(), L"C:\\Program Files");
  EXPECT_EQ(DefaultInstallFolder(), L"C:\\Program Files\\ZEM");
}

TEST(ProgramFiles, InsideProgramFiles) {
  struct Case {
    const wchar_t* path;
    bool inside;
  } cases[] = {
      {L"C:\\Program Files\\ZEM", true},
      {L"c:\\program files\\ZEM\\", true},
      {L"C:\\Program Files (x86)\\ZEM", true},
      {L"C:\\Program Files", false},
      {L"C:\\Program Files\\..\\Users\\ZEM", false},
      {L"C:\\Program FilesX\\ZEM", false},
      {L"D:\\ZEM", false},
      {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsInsideProgramFiles(c.path), c.inside) << c.path;
}

}  // namespace
}  // namespace zem::system
