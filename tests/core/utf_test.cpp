#include "base/utf.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(Utf, RoundTripsAcrossPlanes) {
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z";  // a é 中 😀 z
  std::wstring wide = Utf8ToWide(text);
  EXPECT_EQ(WideToUtf8(wide), text);
  EXPECT_EQ(wide.size(), sizeof(wchar_t) == 2 ? 6u : 5u);
}

TEST(Utf, InvalidSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"\xFF", "\xEF\xBF\xBD"},                   // never valid
      {"a\xE4\xB8", "a\xEF\xBF\xBD"},             // cut short at the end
      {"\xC0\xAF", "\xEF\xBF\xBD"},               // overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD"},           // a lone surrogate
      {"\xE4x", "\xEF\xBF\xBDx"},                 // continuation missing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUtf8(Utf8ToWide(c.input)), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace zem
