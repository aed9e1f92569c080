// Program Files as this process reads it from the test prefix: the
// 64-bit folder in both builds, and what lies inside either root (the
// rules over each system's report: tests/core/system_folder_rules_test.cpp).
#include "system/program_files.h"

#include <gtest/gtest.h>

namespace zem::system {
namespace {

// A standard system keeps the folder it always had, also for the 32-bit
// build, which Wine's WOW64 tells of "Program Files (x86)".
TEST(ProgramFiles, StandardSystemProposesProgramFilesZem) {
  EXPECT_EQ(ProgramFilesFolder(), L"C:\\Program Files");
  EXPECT_EQ(DefaultInstallFolder(), L"C:\\Program Files\\ZEM");
  const std::vector<std::wstring> roots = ProgramFilesFolders();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], L"C:\\Program Files");
  EXPECT_EQ(roots[1], L"C:\\Program Files (x86)");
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
