// The installer's and uninstaller's exit codes: the codes administrators and
// deployment tools already know from Windows Installer.
//
//   0     done: the installation (or uninstallation) finished
//   1602  the user abandoned the run
//   1603  the run failed: a missing resource, engine, entry point or
//         configuration, a failed setup-module extraction, a product
//         extraction that failed or could not start, a file an unattended
//         run could not write, a page or worker that could not be started,
//         a main dialog that could not be created, a failure notice
//   1618  another installer is running
//   1639  the command line cannot be used (UsbPhone without a "-p " folder,
//         or with one that no Windows path can be, or with a drive root, the
//         Windows folder, a Program Files root, a profile root, Desktop,
//         Documents or Downloads as its folder)
#pragma once

#include <windows.h>

namespace zem::app {

enum ExitCode : int {
  kExitDone = 0,
  kExitUserCancelled = 1602,      // ERROR_INSTALL_USEREXIT
  kExitFailed = 1603,             // ERROR_INSTALL_FAILURE
  kExitAnotherInstaller = 1618,   // ERROR_INSTALL_ALREADY_RUNNING
  kExitBadCommandLine = 1639,     // ERROR_INVALID_COMMAND_LINE
};

// The quit reason the main dialog ended with; kNoQuitReason when its loop
// ended without a quit command (cancelled from outside).
inline constexpr LPARAM kNoQuitReason = -1;

// 116 and 120 -> done; 117 and kNoQuitReason (a close from outside) ->
// cancelled; 0 (a failed run: a failure notice, no first page, a dialog
// that could not be created) and anything else -> failed.
ExitCode ExitCodeForQuitReason(LPARAM reason);

}  // namespace zem::app
