/*
 * Decides whether a folder may be emptied by running four checks in a fixed order and returning at
 * the first that settles it. A separate function turns the verdict into words for the trace.
 */
#include "system/removal_guard.h"

#include "system/install_marker.h"
#include "system/product_installation.h"
#include "system/program_files.h"
#include "system/protected_folders.h"
#include "system/reg_process.h"

namespace zem::system {

RemovalVerdict CheckInstallFolderRemoval(const std::wstring& folder) {
  // This comes first so that a protected folder is refused even when it is registered, marked and
  // holds an installation.
  if (IsProtectedMachineFolder(folder)) return RemovalVerdict::kProtectedFolder;
  if (!HoldsProductInstallation(folder)) return RemovalVerdict::kNoInstallation;
  if (IsSameFolder(folder, GetInstalledFolderFromReg())) return RemovalVerdict::kAllowed;
  // Reached when the registry names another folder or none; the marker alone is then enough.
  if (InstallMarkerNames(folder)) return RemovalVerdict::kAllowed;
  return RemovalVerdict::kNotOurs;
}

const wchar_t* DescribeRemovalVerdict(RemovalVerdict verdict) {
  switch (verdict) {
    case RemovalVerdict::kAllowed:
      return L"an install folder of the product";
    case RemovalVerdict::kProtectedFolder:
      return L"a folder that is never removed (drive root, system, Program Files, profile or shell folder)";
    case RemovalVerdict::kNoInstallation:
      return L"no installation of the product here";
    case RemovalVerdict::kNotOurs:
      return L"neither the registered install folder nor marked as one";
  }
  return L"";
}

}  // namespace zem::system
