/*
 * Serves UI texts from one shared state, either through an installed lookup function or from a
 * table in memory, with one lock over both. The function goes first, and the table stays stored
 * behind it for when the function is removed.
 */
#include "config/win/ui_strings.h"

#include "base/file.h"
#include "base/utf.h"
#include "base/win/critical_section.h"
#include "base/win/trace.h"
#include "config/string_table_file.h"

namespace zem::config {
namespace {

struct UiStrings {
  win::CriticalSection lock;
  UiStringSource source = nullptr;      // guarded by lock
  std::vector<std::wstring> table;      // guarded by lock; entry k at k - 1
};

UiStrings& State() {
  static UiStrings state;
  return state;
}

}  // namespace

bool ParseUiStringTable(const std::string& bytes, std::vector<std::wstring>* table) {
  config::StringTableParseError error;
  if (config::ParseStringTable(bytes, table, &error)) return true;
  win::Trace(__func__, L"line " + std::to_wstring(error.line) + L": " + Utf8ToWide(error.message));
  table->clear();
  return false;
}

std::wstring LoadUiString(int id) {
  UiStrings& state = State();
  // Held across the call into the source: SetUiStringSource waits for it.
  win::AutoLock guard(state.lock);
  if (state.source) return state.source(id);
  if (id < 1 || static_cast<size_t>(id) > state.table.size()) return std::wstring();
  return state.table[static_cast<size_t>(id) - 1];
}

void SetUiStringSource(UiStringSource source) {
  UiStrings& state = State();
  win::AutoLock guard(state.lock);
  state.source = source;
}

bool SetUiStringTableFile(const std::wstring& path) {
  std::vector<std::wstring> table;
  bool ok = true;
  if (!path.empty()) {
    std::string bytes;
    // Read and parsed before the lock is taken, so lookups wait only for the swap. On failure
    // |table| is empty, and the swap drops the old texts.
    ok = ReadWholeFile(path, &bytes) && ParseUiStringTable(bytes, &table);
  }
  UiStrings& state = State();
  win::AutoLock guard(state.lock);
  // The old texts are freed after |guard| unlocks, since |table| was declared first.
  state.table.swap(table);
  return ok;
}

}  // namespace zem::config
