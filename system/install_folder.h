// The install folder before the product is extracted into it.
//
// Inside Program Files the folder inherits Program Files' own protection
// and is made as before (by the extraction, or plainly by the wizard).
// Anywhere else (a folder typed in the wizard, a handset's "-p" folder) the
// installer creates it, and each missing folder above it, with the
// admin-only security of system/folder_security.h, so that no ordinary
// user can change what the next elevated update or removal runs from it.
// A folder that already exists keeps its security; the trace says so.
//
// Threads: the user-interface thread of the pages.
#pragma once

#include <string>
#include <vector>

namespace zem::system {

enum class InstallFolderPrep {
  kLeftToExtraction,  // inside Program Files and missing: the extraction creates it
  kPlainCreated,      // inside Program Files, created (create_in_program_files)
  kSecuredCreated,    // outside Program Files, created with the admin-only security
  kExisting,          // already there: its security is kept
  kFailed,            // could not be created
};

// Prepares |folder| as described above. With |create_in_program_files| a
// missing folder inside Program Files is created too (plainly, inheriting).
// Each folder made is added to |created| (when given), the outermost first:
// a run that fails removes them again when they are empty.
[[nodiscard]] InstallFolderPrep PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                                     std::vector<std::wstring>* created = nullptr);

}  // namespace zem::system
