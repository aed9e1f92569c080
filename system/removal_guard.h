// Which folder an uninstall may empty. Only the registered install folder
// (the folder of the uninstall entry's uninst.exe) or a folder that an
// install of the product marked as its own (system/install_marker.h), and
// only while it holds an installation (ZEM.exe or build.ini); never a
// folder of system/protected_folders.h (a drive root, the Windows folder,
// a Program Files root, a profile root, Desktop, Documents, Downloads),
// whatever is in it. A copied uninst.exe run from anywhere else removes
// nothing.
//
// Threads: any; no state.
#pragma once

#include <string>

namespace zem::system {

enum class RemovalVerdict {
  kAllowed,
  kProtectedFolder,  // a folder no removal may empty
  kNoInstallation,   // neither ZEM.exe nor build.ini in it
  kNotOurs,          // neither registered nor marked as an install folder of the product
};

RemovalVerdict CheckInstallFolderRemoval(const std::wstring& folder);

// A short English reason for the trace.
const wchar_t* DescribeRemovalVerdict(RemovalVerdict verdict);

}  // namespace zem::system
