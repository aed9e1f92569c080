/*
 * Checks the exact bytes of the JSON output, first for single quoted strings and then for a nested
 * document. The string cases cover escaping and the conversion of UTF-16 or wide text to UTF-8;
 * the document case drives the writer call by call and compares the whole text, so commas,
 * indentation and line ends all count.
 */
#include "base/json_writer.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

// Each unpaired surrogate becomes its own U+FFFD (EF BF BD), so a reversed pair gives two. The
// zero character is appended separately because a literal converted to a string ends at its first
// zero.
TEST(JsonWriter, EscapesStringsIntoUtf8) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string quoted;
  } cases[] = {
      {"plain", u"C:\\Program Files\\ZEM", "\"C:\\\\Program Files\\\\ZEM\""},
      {"quotes", u"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"short escapes", u"a\bb\fc\nd\re\tf", "\"a\\bb\\fc\\nd\\re\\tf\""},
      {"other controls", std::u16string(u"\x01\x1f") + char16_t(0), "\"\\u0001\\u001f\\u0000\""},
      {"DEL and slash stay", u"\x7f/", "\"\x7f/\""},
      {"Latin-1", u"caf\u00e9", "\"caf\xC3\xA9\""},
      {"CJK", u"\u8bfa\u6bd4\u8bbe", "\"\xE8\xAF\xBA\xE6\xAF\x94\xE8\xAE\xBE\""},
      {"surrogate pair", u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
      {"lone high surrogate", std::u16string(1, char16_t(0xD83D)) + u"x", "\"\xEF\xBF\xBDx\""},
      {"lone low surrogate", std::u16string(1, char16_t(0xDE00)), "\"\xEF\xBF\xBD\""},
      {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonQuoted(c.text), c.quoted) << c.what;
}

TEST(JsonWriter, WideStringsOfEitherWidth) {
  // A wide string holds UTF-16 on Windows and code points elsewhere: the
  // same text gives the same bytes.
  std::wstring wide = L"D:\\\u5e94\u7528\\";
  // D83D DE00 is the pair for U+1F600: 0x10000 + 0x3D * 0x400 + 0x200. Both branches must
  // therefore end in F0 9F 98 80.
  wide += sizeof(wchar_t) == 2 ? std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)} : std::wstring(1, wchar_t(0x1F600));
  EXPECT_EQ(JsonQuoted(wide), "\"D:\\\\\xE5\xBA\x94\xE7\x94\xA8\\\\\xF0\x9F\x98\x80\"");
}

// Inside an object a key precedes every value, while array elements follow one another without
// keys.
TEST(JsonWriter, NestsWithCommasAndIndent) {
  JsonWriter json;
  json.BeginObject();
  json.Key("n");
  json.Number(-3);
  json.Key("big");
  // The largest 64-bit value, 2^64 - 1, would change if it passed through a signed integer or a
  // double.
  json.Unsigned(18446744073709551615ull);
  json.Key("list");
  json.BeginArray();
  json.Bool(true);
  json.Null();
  json.BeginObject();
  json.EndObject();
  json.EndArray();
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("s");
  json.String("x");
  json.EndObject();
  EXPECT_EQ(json.text(),
            "{\n"
            "  \"n\": -3,\n"
            "  \"big\": 18446744073709551615,\n"
            "  \"list\": [\n"
            "    true,\n"
            "    null,\n"
            "    {}\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"s\": \"x\"\n"
            "}\n");
}

}  // namespace
}  // namespace zem
