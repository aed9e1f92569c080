/*
 * Tells from two files whether a folder holds the product, and clears away the uninstaller and its
 * folder after a removal. Neither function returns or throws a reason for failure; the removal
 * leaves what it could not delete in the trace.
 */
#include "system/product_installation.h"

#include <windows.h>

#include "base/file_system.h"
#include "base/win/trace.h"
#include "system/nt_file.h"
#include "system/product_names.h"

namespace zem::system {
namespace {

bool IsFile(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool HoldsProductInstallation(const std::wstring& folder) {
  if (folder.empty()) return false;
  std::wstring base = folder.back() == L'\\' ? folder : folder + L"\\";
  return IsFile(base + ClientExeName()) || IsFile(base + kBuildIniName);
}

void RemoveUninstallerAndEmptyFolder(const std::wstring& folder) {
  // Through handles from the drive's root, never through a link.
  const std::wstring uninstaller = JoinPath(folder, kUninstallerExeName);
  // A failed delete is traced just when the path still exists, so an uninstaller that is already
  // gone passes silently.
  if (!DeletePathWithoutLinks(uninstaller, PathKind::kFile) && PathExists(uninstaller)) {
    win::Trace(__func__, L"cannot delete " + uninstaller);
  }
  // Comes after the uninstaller, whose presence would keep the folder from being empty.
  if (!DeletePathWithoutLinks(folder, PathKind::kFolder) && PathExists(folder)) {
    win::Trace(__func__, folder + L" stays (not empty, or in use)");
  }
}

}  // namespace zem::system
