// Removing an earlier installation before an install. The installer runs
// elevated, so it runs the earlier installation's own uninst.exe only from
// a folder no ordinary user can change: a folder inside Program Files, or
// one the installer secured itself (the admin-only security of
// system/folder_security.h, folder and file). From any other folder (a
// folder on a drive root typed in the wizard by an earlier version, a
// handset's "-p" folder) it removes the earlier installation with its own
// uninstall worker instead, with the settings that uninst.exe would use
// there, so that no program a user could have replaced runs as
// administrator.
//
// Threads: the user-interface thread of the welcome page.
#pragma once

#include <string>

namespace zem::workers {

// Whether the uninstaller at |uninstaller_path| may be run elevated.
[[nodiscard]] bool MayRunEarlierUninstaller(const std::wstring& uninstaller_path);

// Removes the installation in |folder| as its uninst.exe would when run
// unattended ("NODeleteTemp"/"NOSHOW", no profile): CUninstall on |folder|,
// with shortcuts and registry records when |folder| is the registered
// install folder, else with unregistration skipped and shortcuts and
// registry kept; afterwards uninst.exe and the folder itself go when the
// removal left no installation there. Waits for the end; nothing is
// reported to a window.
void RemoveEarlierInstallation(const std::wstring& folder);

}  // namespace zem::workers
