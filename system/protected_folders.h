// The folders of this machine that no removal may empty and no handset
// install may use (the rule: base/protected_folders.h): drive roots, the
// Windows folder with everything in it, the Program Files roots, the
// program-data root, the profiles folder and every profile root in it, and
// the current user's and the public Desktop, Documents and Downloads.
//
// Threads: any; COM is not needed (SHGetKnownFolderPath).
#pragma once

#include <string>

#include "base/protected_folders.h"

namespace zem::system {

// The known folders of this machine and user, as the rule takes them.
ProtectedFolderSet MachineProtectedFolders();

// IsProtectedFolder on |folder| made absolute (AbsoluteFolderPath) with
// this machine's folders; true also when it cannot be made absolute.
[[nodiscard]] bool IsProtectedMachineFolder(const std::wstring& folder);

}  // namespace zem::system
