// Where the system keeps its programs: the Program Files folders as this
// Windows has them (any drive, any name), the install folder proposed when
// no installation is found, and whether a path lies inside Program Files.
//
// The proposed folder is in the 64-bit Program Files on 64-bit Windows,
// also for the 32-bit installer; every Program Files root of the machine
// counts as Program Files, in both builds. The rules are those of
// base/system_folder_rules.h, over system/system_folder_report.h.
//
// Threads: any; no state.
#pragma once

#include <string>
#include <vector>

namespace zem::system {

// The Program Files folder that native programs of this Windows use
// (ChooseProgramFilesFolder over this process's report). Without trailing
// backslash.
std::wstring ProgramFilesFolder();

// Every Program Files root of this Windows, 64-bit and 32-bit, whatever
// this process's bitness (ProgramFilesRoots over this process's report).
std::vector<std::wstring> ProgramFilesFolders();

// True when |path| (made absolute) lies strictly below one of
// ProgramFilesFolders(): "C:\Program Files\ZEM" yes, "C:\Program Files" no.
[[nodiscard]] bool IsInsideProgramFiles(const std::wstring& path);

// ProgramFilesFolder() + "\ZEM": the install folder proposed when no
// earlier installation is found; "C:\Program Files\ZEM" on a standard
// system.
std::wstring DefaultInstallFolder();

// |path| as an absolute path (GetFullPathNameW) in its long form when it
// exists (GetLongPathNameW), normalized (base/protected_folders.h); empty
// when it cannot be made absolute.
std::wstring AbsoluteFolderPath(const std::wstring& path);

// Whether |a| and |b| name the same folder (absolute forms compared without
// case). False when either is empty.
[[nodiscard]] bool IsSameFolder(const std::wstring& a, const std::wstring& b);

}  // namespace zem::system
