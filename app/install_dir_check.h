// The checks of the machine that a folder chosen with "/DIR=" passes
// before a silent install goes into it: the ones the wizard makes when its
// Install button is pressed (pages/setup_guide.h), in its order:
//   1. the folder is made when it is missing, with each missing folder
//      above it (inside Program Files plainly, elsewhere writable by
//      administrators only: system/install_folder.h); a link on the
//      path, a file of that name, or an existing folder outside Program
//      Files that others may have filled is refused, and an empty one is
//      taken over;
//   2. its drive (the folder's first two characters, as the wizard takes
//      them) has more than 70 MiB free (ui/install_folder_rules.h).
// The folder text itself has passed InstallFolderFromDirSwitch (the "\ZEM"
// rule, a usable path) and is no protected folder of the machine.
//
// Threads: any.
#pragma once

#include <string>
#include <vector>

namespace zem::app {

enum class InstallDirVerdict {
  kUsable,
  kCannotCreate,  // the folder, or a folder above it, cannot be made
  kRefused,       // a link on the path, a file, or a folder others may have filled
  kNoRoom,        // 70 MiB or less free, or the free space cannot be read
};

// Runs the checks on |folder|. Folders it made are added to |*created|,
// the outermost first, also when a later check fails (the caller removes
// them when the run does not install).
[[nodiscard]] InstallDirVerdict CheckInstallDirOnMachine(const std::wstring& folder,
                                                        std::vector<std::wstring>* created);

const wchar_t* DescribeInstallDirVerdict(InstallDirVerdict verdict);

// Removes the folders of |created| (outermost first) that are empty,
// innermost first.
void RemoveCreatedFoldersIfEmpty(const std::vector<std::wstring>& created);

}  // namespace zem::app
