/*
 * Parses the string table in one pass: each entry line is split at its first TAB, its ID is
 * checked, its escapes are expanded and the text is stored at ID - 1. The table is built locally
 * and moved out at the end, so after a failure, reported through Fail, |entries| is as the caller
 * left it.
 */
#include "config/string_table_file.h"

#include "base/utf.h"

namespace zem::config {
namespace {

bool Fail(size_t line, const char* message, StringTableParseError* error) {
  if (error) {
    error->line = line;
    error->message = message;
  }
  return false;
}

}  // namespace

bool ParseStringTable(const std::string& utf8, std::vector<std::wstring>* entries,
                      StringTableParseError* error) {
  std::vector<std::wstring> table;
  std::vector<bool> seen;
  size_t pos = 0;
  if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  size_t line_no = 0;
  while (pos < utf8.size()) {
    ++line_no;
    size_t end = utf8.find('\n', pos);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;

    size_t tab = line.find('\t');
    if (tab == std::string::npos) return Fail(line_no, "no TAB after the ID", error);
    // At most five digits keeps |id| at 99999 or below, so the sum cannot overflow; 65536 and up
    // fall to the range check.
    if (tab == 0 || tab > 5 || line[0] == '0') return Fail(line_no, "bad ID", error);
    int id = 0;
    for (size_t i = 0; i < tab; ++i) {
      if (line[i] < '0' || line[i] > '9') return Fail(line_no, "bad ID", error);
      id = id * 10 + (line[i] - '0');
    }
    if (id < 1 || id > kMaxStringId) return Fail(line_no, "ID out of range", error);

    std::string text;
    text.reserve(line.size() - tab);
    for (size_t i = tab + 1; i < line.size(); ++i) {
      char c = line[i];
      if (c != '\\') {
        text.push_back(c);
        continue;
      }
      if (++i == line.size()) return Fail(line_no, "backslash at the end of the line", error);
      switch (line[i]) {
        case 'n': text += "\r\n"; break;
        case 't': text.push_back('\t'); break;
        case '\\': text.push_back('\\'); break;
        default: return Fail(line_no, "unknown escape", error);
      }
    }
    // An ID of 3 followed by 1 gives three entries, the second empty.
    if (static_cast<size_t>(id) > table.size()) {
      table.resize(id);
      seen.resize(id);
    }
    // |seen| is needed because an empty text may be a given entry or a gap.
    if (seen[id - 1]) return Fail(line_no, "ID given twice", error);
    seen[id - 1] = true;
    table[id - 1] = Utf8ToWide(text);
  }
  *entries = std::move(table);
  return true;
}

}  // namespace zem::config
