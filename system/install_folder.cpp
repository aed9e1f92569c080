#include "system/install_folder.h"

#include <windows.h>

#include "base/file_system.h"
#include "base/win/trace.h"
#include "system/folder_security.h"
#include "system/program_files.h"

namespace zem::system {

InstallFolderPrep PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                       std::vector<std::wstring>* created) {
  const char* kFn = "PrepareInstallFolder";
  if (folder.empty()) return InstallFolderPrep::kFailed;
  if (IsFolder(folder)) {
    win::Trace(kFn, folder + L": exists; its access list is kept as it is");
    return InstallFolderPrep::kExisting;
  }
  if (IsInsideProgramFiles(folder)) {
    if (!create_in_program_files) return InstallFolderPrep::kLeftToExtraction;
    bool made = CreateFolderTree(folder, created);
    win::Trace(kFn, folder + (made ? L": created inside Program Files" : L": cannot be created"));
    return made ? InstallFolderPrep::kPlainCreated : InstallFolderPrep::kFailed;
  }
  switch (CreateAdminOnlyFolder(folder, created)) {
    case FolderCreation::kCreated:
      win::Trace(kFn, folder + L": created outside Program Files, writable by administrators only");
      return InstallFolderPrep::kSecuredCreated;
    case FolderCreation::kExisted:
      win::Trace(kFn, folder + L": exists; its access list is kept as it is");
      return InstallFolderPrep::kExisting;
    case FolderCreation::kFailed:
      break;
  }
  win::Trace(kFn, folder + L": cannot be created");
  return InstallFolderPrep::kFailed;
}

}  // namespace zem::system
