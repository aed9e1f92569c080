// Starting a program for the user at the desktop, never with the
// installer's own rights. The installer runs elevated, or as SYSTEM in
// session 0 when an administrator deploys it; a client started from it
// directly would run elevated, or as SYSTEM where no user sees it.
//
// StartForDesktopUser, in order:
//   1. the installer runs as SYSTEM: the program is not started (traced);
//   2. the desktop's shell (explorer) starts it, with the shell's rights,
//      which are the desktop user's: the shell's desktop window from
//      IShellWindows::FindWindowSW(SWC_DESKTOP), its active view's
//      background object (IShellFolderViewDual), its Application
//      (IShellDispatch2), ShellExecute;
//   3. no desktop shell: started directly only when the installer is not
//      elevated (it then has the user's rights anyway); else not started
//      (traced).
//
// The rights of the process and the shell are reached through
// LaunchSurroundings, which tests replace.
//
// Threads: any thread; the shell step initialises COM (apartment) for its
// call when the thread has none.
#pragma once

#include <string>

namespace zem::system {

class LaunchSurroundings {
 public:
  virtual ~LaunchSurroundings() = default;
  // The process runs as LocalSystem.
  [[nodiscard]] virtual bool RunsAsSystem() = 0;
  // The process runs with an elevated (full administrator) token.
  [[nodiscard]] virtual bool RunsElevated() = 0;
  // Asks the desktop's shell to start |program| in |folder|; false when
  // there is no desktop shell or it refused.
  [[nodiscard]] virtual bool ShellExecuteOnDesktop(const std::wstring& program, const std::wstring& folder) = 0;
  // Starts |program| directly (CreateProcess) in |folder|, no wait.
  [[nodiscard]] virtual bool StartDirectly(const std::wstring& program, const std::wstring& folder) = 0;
};

// The real process, shell and CreateProcess.
LaunchSurroundings& RealLaunchSurroundings();

enum class DesktopStart {
  kByDesktopShell,      // the desktop's shell started it
  kDirectly,            // started directly: no shell, and the installer is not elevated
  kNotStartedAsSystem,  // the installer runs as SYSTEM
  kNotStartedElevated,  // no desktop shell, and the installer is elevated
  kFailed,              // the direct start failed
};

// Starts |program| (a full path) in its own folder as described above.
DesktopStart StartForDesktopUser(const std::wstring& program, LaunchSurroundings& surroundings);
DesktopStart StartForDesktopUser(const std::wstring& program);

}  // namespace zem::system
