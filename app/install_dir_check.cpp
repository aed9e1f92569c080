/*
 * Reduces folder preparation and a free-space reading to a single verdict, stopping at the first
 * check that fails. Preparation runs first and may already have made folders when the space check
 * fails, so the same list then serves to take them away again.
 */
#include "app/install_dir_check.h"

#include "base/file_system.h"
#include "system/environment.h"
#include "system/install_folder.h"
#include "ui/install_folder_rules.h"

namespace zem::app {

InstallDirVerdict CheckInstallDirOnMachine(const std::wstring& folder, std::vector<std::wstring>* created) {
  const system::InstallFolderPrep prep = system::PrepareInstallFolder(folder, true, created);
  if (prep == system::InstallFolderPrep::kRefused) return InstallDirVerdict::kRefused;
  // The folder is looked up even after a successful preparation, so a path that is no folder at
  // that moment never reaches the space check.
  if (prep == system::InstallFolderPrep::kFailed || !IsFolder(folder)) return InstallDirVerdict::kCannotCreate;
  uint64_t free_bytes = 0;
  if (!system::ReadFreeDiskBytes(folder.substr(0, 2), &free_bytes) ||
      !ui::HasRoomForInstall(ui::BytesToMiB(free_bytes))) {
    return InstallDirVerdict::kNoRoom;
  }
  return InstallDirVerdict::kUsable;
}

const wchar_t* DescribeInstallDirVerdict(InstallDirVerdict verdict) {
  switch (verdict) {
    case InstallDirVerdict::kUsable: return L"usable";
    case InstallDirVerdict::kCannotCreate: return L"cannot be created";
    case InstallDirVerdict::kRefused:
      return L"is refused: a link, a file, or a folder that already holds files others may have put there";
    case InstallDirVerdict::kNoRoom: return L"its drive has 70 MiB or less free";
  }
  return L"?";
}

void RemoveCreatedFoldersIfEmpty(const std::vector<std::wstring>& created) {
  // A parent can be empty only once its child is gone, hence the backward walk; a folder that
  // stays does not stop it.
  for (auto it = created.rbegin(); it != created.rend(); ++it) static_cast<void>(RemoveEmptyFolder(*it));
}

}  // namespace zem::app
