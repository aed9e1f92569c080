/*
 * Answers questions about Program Files and compares folders by their absolute form. The Program
 * Files answers are worked out from a newly read system folder report at each call, so nothing is
 * cached. IsInsideProgramFiles and IsSameFolder both pass their input through AbsoluteFolderPath
 * first and answer false when that gives an empty string.
 */
#include "system/program_files.h"

#include <windows.h>

#include "base/path_compare.h"
#include "base/protected_folders.h"
#include "system/product_names.h"
#include "system/system_folder_report.h"

namespace zem::system {

std::wstring ProgramFilesFolder() { return ChooseProgramFilesFolder(ReadSystemFolderReport()); }

std::vector<std::wstring> ProgramFilesFolders() { return ProgramFilesRoots(ReadSystemFolderReport()); }

bool IsInsideProgramFiles(const std::wstring& path) {
  const std::wstring absolute = AbsoluteFolderPath(path);
  if (absolute.empty()) return false;
  for (const std::wstring& root : ProgramFilesFolders()) {
    if (IsPathBelowFolder(absolute, root)) return true;
  }
  return false;
}

std::wstring DefaultInstallFolder() { return ProgramFilesFolder() + L"\\" + kProductShortName; }

std::wstring AbsoluteFolderPath(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring full(needed, L'\0');
  DWORD got = ::GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
  // The sizing call counts the terminating null, the filling call does not: for "C:\ZEM" needed is
  // 7 and got is 6. A got of 7 or more means the path grew between the calls, as a relative one
  // can when the current directory changes.
  if (got == 0 || got >= needed) return std::wstring();
  full.resize(got);
  DWORD long_needed = ::GetLongPathNameW(full.c_str(), nullptr, 0);
  // Zero here usually means that the path does not exist yet; the full path is then kept as it is.
  if (long_needed != 0) {
    std::wstring long_form(long_needed, L'\0');
    DWORD long_got = ::GetLongPathNameW(full.c_str(), &long_form[0], long_needed);
    if (long_got != 0 && long_got < long_needed) {
      long_form.resize(long_got);
      full = long_form;
    }
  }
  return NormalizeFolderPath(full);
}

bool IsSameFolder(const std::wstring& a, const std::wstring& b) {
  std::wstring left = AbsoluteFolderPath(a);
  std::wstring right = AbsoluteFolderPath(b);
  return !left.empty() && !right.empty() && PathsEqual(left, right);
}

}  // namespace zem::system
