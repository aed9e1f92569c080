// The "/LOG" switch that both programs take, as Windows Installer and other
// installers do:
//   /LOG=FILE      write the trace to FILE (a new file; see base/win/trace.h)
//   /LOG="FILE"    the same for a path with blanks
//   /LOG           write it to a file named after the program and the time
//                  in the temporary folder
//   "/LOG=FILE"    the whole argument quoted, as programs quote one
// The switch is a word of its own, read as programs read their arguments
// (app/word_switch.h): "/LOGX" or "x/LOG" is no switch, and the first one
// counts. One whose quote never closes cannot be read: the caller refuses
// the command line.
//
// The other switches are searched as substrings, so the log switch (and
// the blanks before it) is cut out of the text before they are looked for:
// a log path holding "NOSHOW" or "UsbPhone" turns on nothing.
//
// Portable; no Win32.
#pragma once

#include <string>

namespace zem::app {

struct LogSwitch {
  bool present = false;   // "/LOG" with or without a file
  bool readable = true;   // false: its quote never closes
  std::wstring file;      // empty for "/LOG" alone (the default name)
  std::wstring written;   // the argument as written, for the log
};

// Finds the log switch in |arguments|: returns the text without it (and
// without the blanks before it) and fills |*log| (cleared first).
std::wstring TakeLogSwitch(const std::wstring& arguments, LogSwitch* log);

}  // namespace zem::app
