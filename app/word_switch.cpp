/*
 * Cuts one word switch out of a command line and returns the rest. TakeWordSwitch walks the text
 * argument by argument; ReadArgument unquotes each and reports where it ended, so that a word
 * inside another argument is passed over. The first match ends the walk.
 */
#include "app/word_switch.h"

#include <cwchar>

namespace zem::app {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// One argument from |start| (not a blank): its text, where it ends, and
// whether its quotes all closed. |escapes|: backslashes before a quote
// follow the argument rules; otherwise every backslash is literal.
struct Argument {
  std::wstring text;
  size_t end = 0;
  bool closed = true;
};

Argument ReadArgument(const std::wstring& line, size_t start, bool escapes) {
  Argument argument;
  bool quoted = false;
  size_t i = start;
  const size_t n = line.size();
  while (i < n && (quoted || !IsBlank(line[i]))) {
    if (escapes && line[i] == L'\\') {
      size_t run = i;
      while (run < n && line[run] == L'\\') ++run;
      const size_t count = run - i;
      if (run < n && line[run] == L'"') {
        // Three backslashes and a quote give one backslash and a literal quote (3 / 2 = 1, odd);
        // two give one backslash, and the quote is left for the next pass to toggle |quoted|.
        argument.text.append(count / 2, L'\\');
        if (count % 2 == 1) {
          argument.text.push_back(L'"');
          i = run + 1;
        } else {
          i = run;  // the quote groups
        }
      } else {
        argument.text.append(count, L'\\');
        i = run;
      }
      continue;
    }
    if (line[i] == L'"') {
      quoted = !quoted;
    } else {
      argument.text.push_back(line[i]);
    }
    ++i;
  }
  argument.end = i;
  argument.closed = !quoted;
  return argument;
}

}  // namespace

std::wstring TakeWordSwitch(const std::wstring& arguments, const wchar_t* word, WordSwitch* found) {
  *found = WordSwitch();
  const size_t word_length = std::wcslen(word);
  const size_t n = arguments.size();
  size_t i = 0;
  while (i < n) {
    if (IsBlank(arguments[i])) {
      ++i;
      continue;
    }
    Argument argument = ReadArgument(arguments, i, true);
    if (!argument.closed) {
      Argument plain = ReadArgument(arguments, i, false);
      // When this reading stays open too, the first one is kept; it ran to the end of the text, so
      // everything from the switch on is cut.
      if (plain.closed) argument = plain;
    }
    const std::wstring& text = argument.text;
    const bool is_word = text.compare(0, word_length, word) == 0 &&
                         (text.size() == word_length || text[word_length] == L'=');
    if (!is_word) {
      i = argument.end;
      continue;
    }
    found->present = true;
    found->readable = argument.closed;
    found->has_value = text.size() > word_length;
    if (found->has_value) found->value = text.substr(word_length + 1);
    found->written = arguments.substr(i, argument.end - i);
    // Blanks after the switch stay, so its neighbours remain separated: "A /LOG B" becomes "A B".
    size_t start = i;
    while (start > 0 && IsBlank(arguments[start - 1])) --start;
    return arguments.substr(0, start) + arguments.substr(argument.end);
  }
  return arguments;
}

}  // namespace zem::app
