// CinstallApp: the installer's start-up, from the command line to the end
// of the run. RunInstaller does, in order:
//
//   1. reads the command line into RunFlags and opens the log "/LOG" asks
//      for (app/run_log.h); UsbPhone without a usable "-p " folder ends the
//      run here, before anything else exists;
//   2. takes the single-instance mutex "_CORVANE_SETUP_MUTEX_ONLY_ONE_"
//      (held until the process ends; another installer running ends the
//      run);
//   3. prepares the common controls;
//   4. makes the run's own work folder below the temporary folder (new,
//      random name, private when elevated: system/work_folder.h), then
//      unpacks the setup module from resources XML/130 + DATA/129 into its
//      "setupmodule" and waits for the worker; no such folder ends the run
//      with 1603;
//   5. loads "skin_core.dll" from that folder by its full path;
//   6. reads "configure\install_conf.xml" from it;
//   7. runs the hidden main dialog (CinstallDlg) until a page quits;
//   8. releases the pages, unloads the engine after every worker has ended,
//      and deletes the setup-module folder (but a sub-folder "Application
//      Data"), then the work folder with the rest. An early end after the
//      unpacking removes the work folder too.
// Decode files ("temp.bin") of the setup module and of the product go into
// the work folder as well.
//
// Every early end is silent except a missing engine library (one message
// box); the exit code tells what happened (app/exit_codes.h).
//
// Threads: the user-interface thread; the only other thread here is the
// setup module's extraction worker, which start-up waits for.
#pragma once

#include <windows.h>

#include <string>

#include "app/command_line.h"
#include "app/exit_codes.h"
#include "system/link_scope.h"

namespace zem::app {

inline constexpr wchar_t kSetupMutexName[] = L"_CORVANE_SETUP_MUTEX_ONLY_ONE_";

// The whole run; returns the process exit code. |resources| is the
// program's module (packages, dialog, icon); |command_line| the full
// command line as GetCommandLineW gives it; |link_scope| whose the links
// and the start-up value are (system::LinkScopeOfThisRun(), asked once by
// the program).
int RunInstaller(HINSTANCE resources, const std::wstring& command_line, system::LinkScope link_scope);

}  // namespace zem::app
