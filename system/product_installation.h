// What makes a folder an installation of the product, and what is left to
// do once an uninstall that kept its own uninstaller has ended. Used by the
// removal guard (system/removal_guard.h), the uninstall worker
// (workers/uninstall.h) and the uninstaller program.
//
// Threads: any; no state.
#pragma once

#include <string>

namespace zem::system {

// Whether |folder| holds an installation of the product: the client
// executable ("ZEM.exe") or "build.ini" directly in it. "uninst.exe" does
// not count.
[[nodiscard]] bool HoldsProductInstallation(const std::wstring& folder);

// After a removal that kept the uninstaller (it was running from |folder|):
// deletes "uninst.exe", then |folder| when nothing else is left in it. What
// cannot go is traced and stays.
void RemoveUninstallerAndEmptyFolder(const std::wstring& folder);

}  // namespace zem::system
