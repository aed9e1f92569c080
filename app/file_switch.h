// A word switch that names a file the run writes for the caller:
// "/REPORT=FILE" (both programs) and "/PLAN=FILE" (the installer). Read as
// every word switch is (app/word_switch.h): "/REPORT="C:\a b\r.json"", the
// whole argument quoted, the first one counting, taken out of the text
// before the substring switches are looked for (a path holding "NOSHOW"
// turns nothing on). One whose quote never closes cannot be read: the
// caller refuses the command line. The switch without "=FILE", or with an
// empty one, names no file: the run says so in its log and goes on.
//
// Portable; no Win32.
#pragma once

#include <string>

namespace zem::app {

struct FileSwitch {
  std::wstring word;      // "/REPORT", "/PLAN"
  bool present = false;
  bool readable = true;   // false: its quote never closes
  std::wstring file;      // empty: no file named
  std::wstring written;   // the argument as written, for the log
};

// Finds |word| in |arguments|: returns the text without it (and the blanks
// before it) and fills |*found| (cleared first).
std::wstring TakeFileSwitch(const std::wstring& arguments, const wchar_t* word, FileSwitch* found);

}  // namespace zem::app
