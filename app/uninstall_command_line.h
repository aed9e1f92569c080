// The uninstaller's command line.
//
//   uninst.exe [NOSHOW] [NODeleteTemp] [/LOG[=FILE]] [/REPORT=FILE]
//     NOSHOW        silent removal, no window
//     NODeleteTemp  unattended removal (the installer removing an earlier
//                   version before it installs)
//     /LOG[=FILE]   write the trace to a new file (app/log_switch.h)
//     /REPORT=FILE  write the run's report (run/run_report.h), a word
//                   switch as "/LOG" is (app/file_switch.h)
//   NOSHOW and NODeleteTemp are plain, case-sensitive substrings, as the
//   installer's switches, looked for once the log switch is cut out;
//   NOSHOW wins when both are present.
//
// The uninstaller first copies itself as "Au_.exe" into a work folder of
// its own and runs that copy, which can remove the install folder with the
// original in it. The copy's command line is the original's followed by
// the copy mark:
//   <original arguments> /ZEMCOPY:<process handle>[:<verdict pipe>] "<install folder>"
// where <process handle> is the decimal value of a handle to the original
// that the copy inherits (a handle, unlike a process ID, can never come to
// name an unrelated process), and <verdict pipe> that of the pipe on which
// the copy tells the original its exit code (app/self_copy.h); 0 or left
// out: nobody waits for it.
// Only the text before the mark is searched for switches, so a folder name
// can never turn one on. The copy gets the original's "/LOG" with the rest
// of its arguments: the copy, not the original, writes that log and the
// report.
//
// Portable; no Win32.
#pragma once

#include <cstdint>
#include <string>

#include "app/file_switch.h"
#include "app/log_switch.h"

namespace zem::app {

struct UninstallFlags {
  int32_t no_show = 0;         // "NOSHOW"
  int32_t no_delete_temp = 0;  // "NODeleteTemp" (and not NOSHOW)
  bool is_copy = false;        // the copy mark was present and well formed
  uint32_t original_process_handle = 0;  // the inherited handle's value
  uint32_t verdict_pipe_handle = 0;      // the inherited pipe's value; 0: none
  std::wstring install_folder;  // the folder the original ran from
  LogSwitch log;                // "/LOG" or "/LOG=FILE" before the mark
  FileSwitch report;            // "/REPORT=FILE" before the mark
};

// The mark begins the text or follows a blank.
inline constexpr wchar_t kCopyMark[] = L"/ZEMCOPY:";

// Reads |arguments| (without the program name). A copy mark that is not
// well formed (no process handle, no quoted folder) is ignored, and the text is
// read as the original's.
UninstallFlags ParseUninstallCommandLine(const std::wstring& arguments);

// The arguments for the copy: |arguments| of the original (any copy mark
// in them dropped), then the mark with |process_handle|, |verdict_pipe| and
// |install_folder|.
std::wstring MakeCopyArguments(const std::wstring& arguments, uint32_t process_handle, uint32_t verdict_pipe,
                               const std::wstring& install_folder);

}  // namespace zem::app
