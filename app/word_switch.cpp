#include "app/word_switch.h"

#include <cwchar>

namespace zem::app {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::wstring TakeWordSwitch(const std::wstring& arguments, const wchar_t* word, WordSwitch* found) {
  *found = WordSwitch();
  const size_t word_length = std::wcslen(word);
  const size_t n = arguments.size();
  bool quoted = false;
  for (size_t i = 0; i < n; ++i) {
    if (arguments[i] == L'"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || (i > 0 && !IsBlank(arguments[i - 1]))) continue;
    if (arguments.compare(i, word_length, word) != 0) continue;
    size_t end = i + word_length;
    WordSwitch result;
    if (end < n && arguments[end] == L'=') {
      result.has_value = true;
      ++end;
      if (end < n && arguments[end] == L'"') {
        const size_t close = arguments.find(L'"', end + 1);
        if (close == std::wstring::npos) {
          result.value = arguments.substr(end + 1);
          end = n;
        } else {
          result.value = arguments.substr(end + 1, close - end - 1);
          end = close + 1;
        }
      } else {
        size_t blank = end;
        while (blank < n && !IsBlank(arguments[blank])) ++blank;
        result.value = arguments.substr(end, blank - end);
        end = blank;
      }
    } else if (end < n && !IsBlank(arguments[end])) {
      continue;  // "/LOGX": another word
    }
    result.present = true;
    *found = result;
    size_t start = i;
    while (start > 0 && IsBlank(arguments[start - 1])) --start;
    return arguments.substr(0, start) + arguments.substr(end);
  }
  return arguments;
}

}  // namespace zem::app
