// Reads arbitrary bytes as a UI string table file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/string_table_file.h"

// Starts the table with one known entry, so that a failed parse can be seen to leave it alone; a
// successful one may hold at most kMaxStringId entries.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::wstring> table = {L"before"};
  zem::config::StringTableParseError error;
  const bool ok = zem::config::ParseStringTable(
      std::string(reinterpret_cast<const char*>(data), size), &table, &error);
  if (ok) {
    if (table.size() > static_cast<size_t>(zem::config::kMaxStringId)) abort();
  } else {
    // A failure must carry a nonzero line and a message.
    if (error.line == 0 || error.message.empty()) abort();
    if (table.size() != 1 || table[0] != L"before") abort();  // untouched on failure
  }
  return 0;
}
