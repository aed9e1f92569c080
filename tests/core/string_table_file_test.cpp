// The string table file format and the shipped table.
#include "config/string_table_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace zem::config {
namespace {

TEST(StringTableFileTest, ReadsEntriesByIdWithEscapes) {
  // One file mixes a byte order mark, both kinds of line ending, ids out of order and a last line
  // with no line end.
  std::string file =
      "\xEF\xBB\xBF# comment\r\n"
      "\n"
      "3\tthree\\nlines\\there\r\n"
      "1\t\xE5\x8F\x96\xE6\xB6\x88\n"  // 取消
      "5\ta \\\\ backslash\n"
      "6\t\n"
      "7\t#not a comment";
  std::vector<std::wstring> table;
  StringTableParseError error;
  ASSERT_TRUE(ParseStringTable(file, &table, &error)) << error.line << " " << error.message;
  // The size is the highest id, not the number of entries: five are listed, and ids 2 and 4 are
  // gaps.
  ASSERT_EQ(table.size(), 7u);
  EXPECT_EQ(table[0], L"取消");
  EXPECT_EQ(table[1], L"");  // not listed: empty
  // Id 3 sits at index 2. The two characters \n in the file become a carriage return and a line
  // feed, while \t becomes a single tab.
  EXPECT_EQ(table[2], L"three\r\nlines\there");
  EXPECT_EQ(table[3], L"");
  EXPECT_EQ(table[4], L"a \\ backslash");
  // Id 6 is listed with no text, which reads the same as an id that is not listed.
  EXPECT_EQ(table[5], L"");
  EXPECT_EQ(table[6], L"#not a comment");
}

TEST(StringTableFileTest, RejectsMalformedFilesNamingTheLine) {
  struct Case {
    const char* text;
    size_t line;
  } cases[] = {
      {"1\tok\n2 no tab\n", 2},
      {"1\tok\nx\tbad id\n", 2},
      {"01\tleading zero\n", 1},
      {"0\tzero\n", 1},
      {"65536\ttoo big\n", 1},
      {"-1\tsign\n", 1},
      {"1\ta\n\n1\tagain\n", 3},
      {"1\tunknown \\q escape\n", 1},
      {"1\tends with \\", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::wstring> table = {L"kept"};
    StringTableParseError error;
    EXPECT_FALSE(ParseStringTable(c.text, &table, &error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(table, std::vector<std::wstring>({L"kept"}));  // untouched on failure
  }
}

TEST(StringTableFileTest, ShippedTableParsesAndHoldsThePagesTexts) {
  // Relative to the test's working folder, its build folder.
  const std::string bytes = testing::ReadBytes(ZEM_SHIPPED_STRING_TABLE);
  ASSERT_FALSE(bytes.empty());
  std::vector<std::wstring> table;
  StringTableParseError error;
  ASSERT_TRUE(ParseStringTable(bytes, &table, &error)) << error.line << " " << error.message;
  struct Entry {
    int id;
    const wchar_t* text;
  } entries[] = {
      {635, L"安装Nubiset"}, {638, L"取消"}, {647, L"浏览"}, {681, L"开机自动启动Nubiset"},
      {693, L"抽取：%s"},    {780, L"欢迎使用Nubiset"},
  };
  for (const Entry& e : entries) {
    // Checked before indexing: a table that ends below this id would otherwise be read out of
    // bounds.
    ASSERT_GE(table.size(), static_cast<size_t>(e.id));
    EXPECT_EQ(table[e.id - 1], e.text) << e.id;
  }
  // Within range, because the loop above has already required at least 780 entries.
  EXPECT_FALSE(table[692 - 1].empty());  // the agreement text
}

}  // namespace
}  // namespace zem::config
