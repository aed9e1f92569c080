// base/path_compare.h: path equality as Windows compares file names, and
// containment on whole components. Natively and under Wine; the letters
// only the system's case table folds are checked where there is one.
#include <gtest/gtest.h>

#include <string>

#include "base/path_compare.h"
#include "base/utf.h"

namespace zem {
namespace {

TEST(PathCompare, PathsEqualIgnoresLetterCaseOnly) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
  } cases[] = {
      {L"C:\\Program Files\\ZEM", L"C:\\Program Files\\ZEM", true},
      {L"C:\\Program Files\\ZEM", L"c:\\PROGRAM FILES\\zem", true},
      {L"ZEMSetup.exe", L"zemsetup.EXE", true},
      {L"", L"", true},
      {L"C:\\ZEM", L"C:\\ZEN", false},
      {L"C:\\ZEM", L"C:\\ZEM2", false},
      // The text as given: a trailing backslash or the other slash counts.
      {L"C:\\ZEM\\", L"C:\\ZEM", false},
      {L"C:/ZEM", L"C:\\ZEM", false},
      // No folding that changes the length.
      {L"Stra\u00DFe", L"STRASSE", false},
#ifdef _WIN32
      {L"C:\\\u00C4pfel\\\u0416", L"c:\\\u00E4pfel\\\u0436", true},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathsEqual(c.a, c.b), c.equal) << WideToUtf8(c.a) << " / " << WideToUtf8(c.b);
    EXPECT_EQ(PathsEqual(c.b, c.a), c.equal) << WideToUtf8(c.b) << " / " << WideToUtf8(c.a);
  }
}

TEST(PathCompare, ContainmentGoesByWholeComponents) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    bool in;     // IsPathInFolder
    bool below;  // IsPathBelowFolder
  } cases[] = {
      {L"C:\\ZEM\\a.dll", L"C:\\ZEM", true, true},
      {L"C:\\ZEM\\skin\\x", L"C:\\ZEM", true, true},
      {L"C:\\ZEM", L"C:\\ZEM", true, false},
      // Letter case.
      {L"c:\\zem\\A.DLL", L"C:\\ZEM", true, true},
      {L"C:\\ZEM", L"c:\\zem", true, false},
      // Trailing backslashes on either side.
      {L"C:\\ZEM\\", L"C:\\ZEM", true, false},
      {L"C:\\ZEM", L"C:\\ZEM\\", true, false},
      {L"C:\\ZEM\\a", L"C:\\ZEM\\", true, true},
      // A prefix that is not a whole component.
      {L"C:\\ZEM2", L"C:\\ZEM", false, false},
      {L"C:\\ZEM2\\a.dll", L"C:\\ZEM", false, false},
      {L"C:\\ZE", L"C:\\ZEM", false, false},
      {L"C:\\ZEMa", L"C:\\ZEM\\", false, false},
      // Above or beside.
      {L"C:\\", L"C:\\ZEM", false, false},
      {L"D:\\ZEM\\a", L"C:\\ZEM", false, false},
      // Roots.
      {L"C:\\a", L"C:\\", true, true},
      {L"C:\\a", L"C:", true, true},
      {L"C:a", L"C:", false, false},
      {L"\\\\srv\\share\\x", L"\\\\srv\\share", true, true},
      {L"\\\\srv\\share2", L"\\\\srv\\share", false, false},
      // Nothing is in an empty folder, and an empty path is in nothing.
      {L"C:\\a", L"", false, false},
      {L"", L"C:\\ZEM", false, false},
  };
  for (const Case& c : cases) {
    const std::string what = WideToUtf8(c.path) + " in " + WideToUtf8(c.folder);
    EXPECT_EQ(IsPathInFolder(c.path, c.folder), c.in) << what;
    EXPECT_EQ(IsPathBelowFolder(c.path, c.folder), c.below) << what;
  }
}

}  // namespace
}  // namespace zem
