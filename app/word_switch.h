// Switches that are words of their own, in the form Windows Installer and
// other installers take: "/NAME", "/NAME=VALUE", "/NAME="VALUE WITH
// BLANKS"", and the whole word quoted, ""/NAME=VALUE WITH BLANKS"", as
// scripts, deployment tools and programs quote an argument that holds a
// blank before they hand it to CreateProcess.
//
// The command line is read as programs read their arguments
// (CommandLineToArgvW's rules): arguments are separated by blanks outside
// double quotes; quotes group and are removed; 2n backslashes before a
// quote are n backslashes and the quote groups, 2n+1 are n and a literal
// quote. A word switch is an argument whose text begins with /NAME,
// followed by its end or "="; "/NAMEX", "x/NAME" or a "/NAME" inside
// another argument is none. The first one counts.
//
// An argument whose quote never closes under those rules is read once more
// with every backslash taken as it stands (the way "/DIR="D:\Apps\"" is
// typed at a prompt); when its quote still never closes, the switch is
// there but cannot be read (|readable| false), and the caller refuses the
// command line rather than guess.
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
  bool readable = true;    // false: a quote in it never closes
  std::wstring value;      // what followed "=", as the argument reads
  std::wstring written;    // the argument as the command line wrote it
};

// Finds the switch |word| ("/LOG") in |arguments|: returns the text
// without it (and without the blanks before it) and fills |*found|
// (cleared first).
std::wstring TakeWordSwitch(const std::wstring& arguments, const wchar_t* word, WordSwitch* found);

}  // namespace zem::app
