#include "app/log_switch.h"

namespace zem::app {
namespace {

constexpr wchar_t kLogWord[] = L"/LOG";
constexpr size_t kLogWordLength = 4;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::wstring TakeLogSwitch(const std::wstring& arguments, LogSwitch* log) {
  *log = LogSwitch();
  const size_t n = arguments.size();
  bool quoted = false;
  for (size_t i = 0; i < n; ++i) {
    if (arguments[i] == L'"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || (i > 0 && !IsBlank(arguments[i - 1]))) continue;
    if (arguments.compare(i, kLogWordLength, kLogWord) != 0) continue;
    size_t end = i + kLogWordLength;
    std::wstring file;
    if (end < n && arguments[end] == L'=') {
      ++end;
      if (end < n && arguments[end] == L'"') {
        const size_t close = arguments.find(L'"', end + 1);
        if (close == std::wstring::npos) {
          file = arguments.substr(end + 1);
          end = n;
        } else {
          file = arguments.substr(end + 1, close - end - 1);
          end = close + 1;
        }
      } else {
        size_t blank = end;
        while (blank < n && !IsBlank(arguments[blank])) ++blank;
        file = arguments.substr(end, blank - end);
        end = blank;
      }
    } else if (end < n && !IsBlank(arguments[end])) {
      continue;  // "/LOGX": another word
    }
    log->present = true;
    log->file = file;
    size_t start = i;
    while (start > 0 && IsBlank(arguments[start - 1])) --start;
    return arguments.substr(0, start) + arguments.substr(end);
  }
  return arguments;
}

}  // namespace zem::app
