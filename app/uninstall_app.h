// The product's uninstaller, uninst.exe, made from the installer's own
// application layer: it carries the setup module (skin and strings) but no
// product package, and opens the uninstall page (2405) as its main page.
//
// RunUninstaller:
//   1. reads NOSHOW / NODeleteTemp, "/LOG[=FILE]" and the copy mark
//      (app/uninstall_command_line.h); the copy opens the log (the original
//      only when it removes in place, so that one process writes it);
//   2. the original (no copy mark): copies itself as "Au_.exe" into a new
//      work folder (system/work_folder.h), starts the copy with its own
//      switches, its own folder and a handle to itself (app/self_copy.h),
//      and ends as soon as the copy runs (exit code 0), so that a program
//      waiting for "uninst.exe" and then for "Au_.exe" never misses the
//      copy. When no copy can be made it goes on in place;
//   3. the copy waits for the original to end, then takes the uninstaller's
//      own single-instance mutex (the installer that started the original
//      may still hold the installer's), unpacks the setup module into a
//      work folder of its own (no such folder: the run ends with 1603),
//      loads the engine and runs the hidden main dialog with the uninstall
//      page, which removes the installation in the folder the original ran
//      from;
//   4. cleans up like the installer (its work folder goes) and, being the
//      copy, has its own file and folder deleted once it has ended.
//
// Exit codes as the installer's (app/exit_codes.h): 0 done (116, 120),
// 1602 cancelled (117), 1603 ended early, 1618 another uninstaller runs.
#pragma once

#include <windows.h>

#include <string>

#include "app/uninstall_command_line.h"
#include "run/win/run_session.h"

namespace zem::app {

inline constexpr wchar_t kUninstallMutexName[] = L"_CORVANE_UNINST_MUTEX_ONLY_ONE_";

int RunUninstaller(HINSTANCE resources, const std::wstring& command_line);

// Opens the uninstall page as the main page of |main_window| (the hidden
// main dialog): the named call of |flags| first, then the window, hidden in
// a silent run. False when the page or its window cannot be made, so that
// the run ends instead of waiting behind the hidden dialog.
[[nodiscard]] bool OpenUninstallPage(run::RunSession& session, HWND main_window, const UninstallFlags& flags);

}  // namespace zem::app
