// Where the system keeps its programs: the Program Files folders as this
// Windows has them (any drive, any name), the install folder proposed when
// no installation is found, and whether a path lies inside Program Files.
//
// The proposed folder is in the 64-bit Program Files on 64-bit Windows,
// also for the 32-bit installer: a 32-bit process cannot ask for
// FOLDERID_ProgramFilesX64, so it reads the system's "ProgramW6432Dir"
// (the 64-bit registry view of HKLM\...\Windows\CurrentVersion), as the
// ProgramW6432 environment value does.
//
// Threads: any; no state.
#pragma once

#include <string>
#include <vector>

namespace zem::system {

// What the system says about Program Files, as the choice below needs it.
struct ProgramFilesProbe {
  bool wow64 = false;             // a 32-bit process on 64-bit Windows
  std::wstring known_folder;      // FOLDERID_ProgramFiles of this process
  std::wstring native_folder;     // ProgramW6432Dir (64-bit view); empty when not read
};

// The Program Files folder that native programs of this Windows use: under
// WOW64 |native_folder| (when read), else |known_folder|; "C:\Program
// Files" when neither is known. Without trailing backslash.
std::wstring ChooseProgramFilesFolder(const ProgramFilesProbe& probe);

ProgramFilesProbe ProbeProgramFiles();

// ChooseProgramFilesFolder(ProbeProgramFiles()).
std::wstring ProgramFilesFolder();

// Every Program Files root of this Windows (64-bit, 32-bit), without
// trailing backslashes, no duplicates.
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
