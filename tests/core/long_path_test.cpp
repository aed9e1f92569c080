// base/long_path.h: the "\\?\" form the Win32 file calls take past 260
// characters. Natively and under Wine.
#include "base/long_path.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf.h"

namespace zem {
namespace {

// A run of folders that makes a path long: "\p00aaaa...\p01aaaa..." with
// |count| parts of 40 characters.
std::wstring Deep(int count, wchar_t separator = L'\\') {
  std::wstring out;
  for (int i = 0; i < count; ++i) {
    out += separator;
    out += L"p" + std::to_wstring(10 + i) + std::wstring(37, L'a');
  }
  return out;
}

TEST(LongPath, AbsolutePathsPastTheLimitGetThePrefix) {
  const std::wstring deep = Deep(8);  // 320 characters
  const std::wstring slashed = Deep(8, L'/');
  struct Case {
    std::wstring path;
    std::wstring expected;
  } cases[] = {
      {L"C:\\Program Files\\ZEM" + deep + L"\\f.txt", L"\\\\?\\C:\\Program Files\\ZEM" + deep + L"\\f.txt"},
      {L"d:" + slashed + L"/f.txt", L"\\\\?\\d:" + deep + L"\\f.txt"},
      {L"\\\\server\\share" + deep, L"\\\\?\\UNC\\server\\share" + deep},
      {L"//server/share" + slashed, L"\\\\?\\UNC\\server\\share" + deep},
      // Normalized as Windows normalizes a path without the prefix.
      {L"C:\\x\\\\y" + deep + L"\\.\\z\\..\\f.txt", L"\\\\?\\C:\\x\\y" + deep + L"\\f.txt"},
      {L"C:\\..\\..\\x" + deep, L"\\\\?\\C:\\x" + deep},
      {L"\\\\server\\share\\..\\..\\x" + deep, L"\\\\?\\UNC\\server\\share\\x" + deep},
      {L"C:" + deep + L"\\name. . ", L"\\\\?\\C:" + deep + L"\\name"},
      {L"C:" + deep + L"\\", L"\\\\?\\C:" + deep},
      // Already prefixed, a device, or relative: as given.
      {L"\\\\?\\C:" + deep, L"\\\\?\\C:" + deep},
      {L"\\??\\C:" + deep, L"\\??\\C:" + deep},
      {L"\\\\.\\C:" + deep, L"\\\\.\\C:" + deep},
      {L"relative" + deep, L"relative" + deep},
      {L"C:relative" + deep, L"C:relative" + deep},
      {L"\\rooted" + deep, L"\\rooted" + deep},
      // Short paths stay as they are: the calls take them themselves.
      {L"C:\\Program Files\\ZEM\\ZEM.exe", L"C:\\Program Files\\ZEM\\ZEM.exe"},
      {L"C:/a/../b", L"C:/a/../b"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtendedLengthPath(c.path), c.expected) << WideToUtf8(c.path);
  }
}

// The limit is the lowest of the calls' (CreateDirectoryW's 248): a folder
// path one below it goes as it is, one at it gets the prefix.
TEST(LongPath, ThePrefixStartsAtTheLimit) {
  const std::wstring base = L"C:\\";
  const std::wstring below = base + std::wstring(kLongPathFrom - 1 - base.size(), L'x');
  const std::wstring at = below + L"y";
  ASSERT_EQ(below.size(), kLongPathFrom - 1);
  EXPECT_EQ(ExtendedLengthPath(below), below);
  EXPECT_EQ(ExtendedLengthPath(at), L"\\\\?\\" + at);
}

TEST(LongPath, AbsoluteWindowsPaths) {
  struct Case {
    const wchar_t* path;
    bool absolute;
  } cases[] = {
      {L"C:\\x", true},     {L"c:/x", true},       {L"\\\\srv\\share", true}, {L"//srv/share", true},
      {L"\\\\?\\C:\\x", true}, {L"\\??\\C:\\x", true}, {L"\\\\.\\pipe\\x", true},
      {L"C:x", false},      {L"\\x", false},       {L"x\\y", false},        {L"", false},
      {L"C:", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAbsoluteWindowsPath(c.path), c.absolute) << WideToUtf8(c.path);
}

}  // namespace
}  // namespace zem
