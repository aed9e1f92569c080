// Run-mode selection: run when the hidden main dialog initialises. Tells a
// plug-in run, a silent full install (NOSHOW, or UsbPhone with a phone
// folder), a silent incremental install (install mode "1") and the normal
// run apart, and opens the first page accordingly:
//
//   1. the main dialog's window becomes the target of every page's
//      WM_SETUP_CMD (before anything else);
//   2. plug-in run: the plug-in notice (page 2404) runs modally over the
//      main window and counts down; afterwards the run is silent (NOSHOW);
//   3. the welcome page (2401) is opened; for the silent runs it first gets
//      one named call ("UsbPhone" with the phone folder, "NOSHOW" or
//      "Incremental" with an empty argument), then its window is created,
//      hidden in the silent runs and shown in the normal run.
//
// Threads: user-interface thread only, with the skin engine loaded.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "run/install_plan.h"
#include "run/win/run_session.h"

namespace zem::app {

// The whole selection. |no_show| may be set to 1 (after the plug-in notice).
// False when the welcome page's window object could not be opened: the run
// then has no page and the caller ends it.
// |session|: the run's, which keeps |main_window| as its main dialog.
[[nodiscard]] bool SelectRunMode(run::RunSession& session, HWND main_window, int32_t plugs_man,
                                 int32_t& no_show, int32_t usb_phone, std::wstring install_mode,
                                 std::wstring phone_folder);

}  // namespace zem::app
