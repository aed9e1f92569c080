// The installer's command line: the switches NOSHOW, PlugsMan and UsbPhone
// (with "-p " and the phone folder), "/LOG[=FILE]", "/DIR=FOLDER",
// "/REPORT=FILE" (the run's report, run/run_report.h) and "/PLAN=FILE" (a
// dry run that writes the plan and changes nothing), read into RunFlags.
//
// "/LOG", "/DIR", "/REPORT" and "/PLAN" are words of their own
// (app/word_switch.h); they are
// taken out of the text first, and the other switches are looked for in
// what remains, so a log path or an install folder never turns one on and
// never becomes part of the phone folder.
//
// The switches are plain, case-sensitive substrings searched anywhere in the
// text after the program name; they need no dash and no separation from
// other text. The first of NOSHOW, PlugsMan, UsbPhone that is present ends
// the examination, so NOSHOW beats the other two and PlugsMan beats UsbPhone.
//
// UsbPhone: the phone folder is everything after the first "-p " (dash,
// letter p, one space) up to the end of the line, with leading and trailing
// double quotes removed and nothing else trimmed. Without "-p ", with
// nothing after it, or with nothing but quotes after it, the run must end at
// once (ParseCommandLine returns false) before anything else happens; so it
// must with a folder that no Windows path can be (IsUsablePhoneFolder):
// nothing could be extracted there, and the run would wait for ever.
//
// Portable; no Win32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/file_switch.h"
#include "app/log_switch.h"

namespace zem::app {

struct RunFlags {
  int32_t no_show = 0;    // "NOSHOW"; the run-mode selection may set it too
  int32_t plugs_man = 0;  // "PlugsMan"
  int32_t usb_phone = 0;  // "UsbPhone" with a usable phone folder
  std::wstring phone_folder;
  LogSwitch log;          // "/LOG" or "/LOG=FILE"
  // "/DIR=FOLDER" (or "/DIR="FOLDER WITH BLANKS"", or the whole argument
  // quoted): the folder as the argument reads; |dir_present| with an empty
  // folder for "/DIR" or "/DIR=" alone. InstallFolderFromDirSwitch makes
  // the install folder.
  bool dir_present = false;
  std::wstring dir_folder;
  std::wstring dir_written;  // the argument as written, for the log
  // "/REPORT=FILE" and "/PLAN=FILE": |file| empty for the switch without a
  // file (which names nothing to write: said in the log).
  FileSwitch report;
  FileSwitch plan;
  // Why ParseCommandLine refused the command line (for the log); empty
  // when it did not.
  std::wstring refusal;
};

// True when |folder| can be a Windows folder path: absolute ("X:\..." or
// "\\server\share\..."), none of the characters Windows refuses in names
// (< > " | ? *, control characters, a colon past the drive), no component
// that walks up, that Windows strips to nothing, or that names a device
// (CON, NUL.txt, COM1 ...), and shorter than MAX_PATH less room for a file.
[[nodiscard]] bool IsUsablePhoneFolder(const std::wstring& folder);

// The install folder "/DIR=" names, by the rules of a folder typed into
// the wizard's folder box: trailing separators removed and "\ZEM" appended
// unless the last part already is "ZEM" (ui::NormalizeInstallFolder). The
// text, and the folder made of it, must also be folders Windows can use
// (IsUsablePhoneFolder: absolute, nothing refused in names): a command line
// has no current folder worth trusting. Empty when there is no usable
// folder.
//   "D:\Apps" -> "D:\Apps\ZEM"; "D:\" -> "D:\ZEM"; "E:\zem\" -> "E:\zem";
//   "", "Apps", "C:", "C:\a|b" -> "".
std::wstring InstallFolderFromDirSwitch(const std::wstring& text);

// Reads |arguments| (the command line without the program name) into
// |flags|, which starts cleared. False when the run must end at once, with
// |flags->refusal| saying why: a word switch whose quote never closes
// (app/word_switch.h), or UsbPhone without a usable "-p " folder.
[[nodiscard]] bool ParseCommandLine(const std::wstring& arguments, RunFlags* flags);

// The text after the program name in a full command line as the system
// gives it: the first token (quoted or not) and the blanks after it are
// skipped.
std::wstring ArgumentsAfterProgramName(const std::wstring& command_line);

// One line for each switch |flags| took, with its value, for the log:
// "NOSHOW", "UsbPhone: folder E:\phone", "/DIR: "/DIR=D:\Apps" gives
// D:\Apps\ZEM", "/LOG: C:\s.log". Empty when it took none.
std::vector<std::wstring> DescribeSwitches(const RunFlags& flags);

}  // namespace zem::app
