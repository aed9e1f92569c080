// The install folder before the product is extracted into it.
//
// What may be used is decided by base/install_folder_trust.h from what is
// on the disk: a link on the path, a file of that name, or an existing
// folder outside Program Files that holds what an ordinary user may have
// put there is refused. A missing folder inside Program Files inherits
// Program Files' own protection and is made as before (by the extraction,
// or plainly by the wizard). Anywhere else (a folder typed in the wizard,
// "/DIR=", a handset's "-p" folder) the installer creates it, and each
// missing folder above it, with the admin-only security of
// system/folder_security.h, or takes over an empty one, so that no
// ordinary user can change what the next elevated update or removal runs
// from it.
//
// Threads: any thread of the installer; no state.
#pragma once

#include <string>
#include <vector>

#include "base/install_folder_trust.h"

namespace zem::system {

using InstallFolderPrep = ::zem::InstallFolderPrep;

// What the disk shows of |folder| (a normalized full path).
[[nodiscard]] InstallFolderFacts ReadInstallFolderFacts(const std::wstring& folder);

// Prepares |folder| as described above. With |create_in_program_files| a
// missing folder inside Program Files is created too (plainly, inheriting).
// Each folder made is added to |created| (when given), the outermost first:
// a run that fails removes them again when they are empty.
[[nodiscard]] InstallFolderPrep PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                                     std::vector<std::wstring>* created = nullptr);

// Whether an elevated run may load, start or register code from the
// existing folder |folder| (an installation already there: its
// uninstaller, regsvr32 on its DLLs, an update in place, the end of an
// update cut short): DecideInstallFolderUse says kUseAsIs, that is inside
// Program Files, or admin-only with every folder above it keeping its
// names, and no link on the way. Anything else is traced with why.
[[nodiscard]] bool IsTrustedCodeFolder(const std::wstring& folder);

// Whether a run may go on with the folder so prepared.
using ::zem::IsUsable;

}  // namespace zem::system
