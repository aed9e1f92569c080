// The driver's script syntax: steps as lines of words.
//
// A step is one line: a step name followed by words, separated by spaces or
// tabs. A word in double quotes may hold spaces ("C:\Program Files\x.exe");
// inside quotes, "" stands for one double quote. Backslashes are plain
// characters (Windows paths need no escaping). A word of the form
// key=value, where key is one of the step's option names, is an option;
// every other word is a positional argument. In a script file, empty lines
// and lines whose first word starts with # are skipped.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zem::e2e {

struct Step {
  int number = 0;          // 1-based position in the whole run
  std::wstring line;       // the step as written, for messages
  std::wstring name;       // first word
  std::vector<std::wstring> words;  // every word after the name, as written
};

// Splits |line| into words. False (and |error| says why) on an unclosed
// quote.
bool SplitWords(const std::wstring& line, std::vector<std::wstring>* words, std::wstring* error);

// Turns one step line into a Step; an empty name means a blank or comment
// line. False with |error| on a syntax error.
bool ParseStep(const std::wstring& line, Step* step, std::wstring* error);

// Reads a UTF-8 (optionally BOM-prefixed) script file and appends its steps.
// False with |error| when the file cannot be read or a line is malformed
// ("FILE:LINE: why").
bool ReadScriptFile(const std::wstring& path, std::vector<Step>* steps, std::wstring* error);

// Separates a step's words into options (those whose key is in
// |option_names|) and positional arguments.
struct StepWords {
  std::map<std::wstring, std::wstring> options;
  std::vector<std::wstring> args;
};
StepWords SortWords(const std::vector<std::wstring>& words, const std::vector<std::wstring>& option_names);

}  // namespace zem::e2e
