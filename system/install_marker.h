// The install marker: a small file "uninst.dat" that an install of the
// product writes into its install folder, whose text names that folder.
// The uninstaller removes a folder that is not the registered install
// folder (a handset's folder) only when the marker there names it: a
// folder that merely holds "ZEM.exe" or "build.ini", or a copy of an
// install folder elsewhere (whose marker names the original), is not ours.
//
// Format: the folder's absolute path in UTF-8, nothing else (a trailing
// line break is allowed); compared with the folder without case
// (system/program_files.h IsSameFolder).
//
// Threads: any; no state.
#pragma once

#include <string>

namespace zem::system {

inline constexpr wchar_t kInstallMarkerName[] = L"uninst.dat";

// Writes "<folder>\uninst.dat" naming |folder| (replacing an older one).
[[nodiscard]] bool WriteInstallMarker(const std::wstring& folder);

// True when "<folder>\uninst.dat" exists and names |folder|.
[[nodiscard]] bool InstallMarkerNames(const std::wstring& folder);

// The marker as an elevated installer may act on it (an update in place,
// with no uninstaller and no folder check): InstallMarkerNames, in a
// folder IsTrustedCodeFolder accepts (inside Program Files, or admin-only
// with every folder above keeping its names), the marker file itself
// admin-only outside Program Files. Anyone may write a marker into a
// folder others can change.
[[nodiscard]] bool IsTrustedInstallMarker(const std::wstring& folder);

}  // namespace zem::system
