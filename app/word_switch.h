// Switches that are words of their own, in the form Windows Installer and
// other installers take: "/NAME", "/NAME=VALUE" or "/NAME="VALUE WITH
// BLANKS"". The word begins the text or follows a blank, outside double
// quotes, and ends at a blank (or, quoted, at the closing quote); "/NAMEX"
// or "x/NAME" is no switch. The first one counts.
//
// The installer's other switches are searched as substrings, so a word
// switch (and the blanks before it) is cut out of the text before they are
// looked for: a value holding "NOSHOW" or "UsbPhone" turns on nothing.
//
// Portable; no Win32.
#pragma once

#include <string>

namespace zem::app {

struct WordSwitch {
  bool present = false;    // the word was found
  bool has_value = false;  // "=" followed it
  std::wstring value;      // what followed "=", quotes removed
};

// Finds the switch |word| ("/LOG") in |arguments|: returns the text
// without it (and without the blanks before it) and fills |*found|
// (cleared first).
std::wstring TakeWordSwitch(const std::wstring& arguments, const wchar_t* word, WordSwitch* found);

}  // namespace zem::app
