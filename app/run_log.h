// The log a run was asked for with "/LOG[=FILE]" (app/log_switch.h): opens
// it as the trace's log (base/win/trace.h), a new file, "/LOG" alone naming
// "<temporary folder>\<program>-<date>-<time>.log". The file is created
// through its folder opened one folder at a time from the volume's root
// (system/nt_file.h): a link on its path (a junction or a symbolic link in
// place of a folder) is never followed, and the log then goes to that
// default file, which says why. A log that cannot be created (the file
// exists already, the folder is missing) leaves the run without a log; it
// never ends the run.
//
// Threads: call on the main thread at start-up.
#pragma once

#include <string>

#include "app/log_switch.h"

namespace zem::app {

// Opens the log |log| asks for; does nothing without the switch. Returns
// the log's path when a log is open, else empty.
std::wstring OpenRunLog(const LogSwitch& log);

// The log an earlier installation's uninstaller writes when the installer
// writes |installer_log|: "<installer log without .log>-uninst.log"; empty
// for an empty |installer_log|.
std::wstring EarlierUninstallerLog(const std::wstring& installer_log);

}  // namespace zem::app
