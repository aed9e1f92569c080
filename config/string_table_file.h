// The skin's string table file, "string_cn.res" in a skin folder.
//
// Format: UTF-8 text (an optional byte-order mark is skipped), one entry a
// line, lines end with LF or CRLF:
//
//   # a comment line (a '#' in the first column); blank lines are skipped
//   647<TAB>浏览
//   739<TAB>您输入的路径有误，请检查后重新输入！
//   692<TAB>first paragraph\n\nsecond paragraph
//
// Each entry is a decimal ID (1-65535, no sign, no leading zeros), one TAB,
// then the text up to the end of the line. The text may contain the escapes
// \n (line break, stored as CR LF so that edit boxes break the line), \t
// (TAB) and \\ (a backslash); any other backslash sequence, a line without
// TAB, a bad ID or an ID given twice makes the whole file invalid (the
// error names the line). IDs may come in any order; the table is dense from
// 1 to the highest ID, and IDs not in the file are empty texts. Entry k of
// the table (from 1) is the text with ID k.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zem::config {

inline constexpr int kMaxStringId = 65535;

struct StringTableParseError {
  size_t line = 0;  // 1-based line of the fault
  std::string message;
};

// Parses a whole file. On success |entries| holds entry k at index k - 1.
bool ParseStringTable(const std::string& utf8, std::vector<std::wstring>* entries,
                      StringTableParseError* error);

}  // namespace zem::config
