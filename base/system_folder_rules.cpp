#include "base/system_folder_rules.h"

#include <initializer_list>

#include "base/path_compare.h"
#include "base/protected_folders.h"

namespace zem {
namespace {

constexpr wchar_t kFallbackProgramFiles[] = L"C:\\Program Files";

// A reported folder that programs could live in: absolute ("X:\..." or
// "\\server\share\..."), no drive root alone, and nothing left to expand
// (Wine hands out "%SystemDrive%\Program Files" when it cannot read the
// registry; the environment is the caller's, so it is never expanded).
bool IsUsableRoot(const std::wstring& folder) {
  if (folder.empty() || IsDriveRoot(folder) || folder.find(L'%') != std::wstring::npos) return false;
  const bool drive = folder.size() > 3 && folder[1] == L':' && folder[2] == L'\\';
  const bool unc = folder.compare(0, 2, L"\\\\") == 0;
  return drive || unc;
}

// The first of |candidates| that IsUsableRoot, normalized; empty when none.
std::wstring FirstFolder(std::initializer_list<const std::wstring*> candidates) {
  for (const std::wstring* candidate : candidates) {
    std::wstring folder = NormalizeFolderPath(*candidate);
    if (IsUsableRoot(folder)) return folder;
  }
  return std::wstring();
}

}  // namespace

std::wstring ChooseProgramFilesFolder(const SystemFolderReport& report) {
  std::wstring folder =
      report.wow64 ? FirstFolder({&report.program_w6432_dir, &report.program_files_dir_64, &report.known_program_files})
                   : FirstFolder({&report.known_program_files, &report.program_files_dir_64});
  return folder.empty() ? std::wstring(kFallbackProgramFiles) : folder;
}

std::vector<std::wstring> ProgramFilesRoots(const SystemFolderReport& report) {
  std::vector<std::wstring> roots;
  auto add = [&](const std::wstring& text) {
    const std::wstring folder = NormalizeFolderPath(text);
    if (!IsUsableRoot(folder)) return;  // never "everything on C: is Program Files"
    for (const std::wstring& known : roots) {
      if (PathsEqual(known, folder)) return;
    }
    roots.push_back(folder);
  };
  add(ChooseProgramFilesFolder(report));
  add(report.known_program_files);
  add(report.known_program_files_x86);
  add(report.program_w6432_dir);
  add(report.program_files_dir_64);
  return roots;
}

std::wstring SystemProgramFolder(const SystemFolderReport& report) {
  if (report.wow64 && !report.wow64_system_folder.empty()) return NormalizeFolderPath(report.wow64_system_folder);
  return NormalizeFolderPath(report.system_folder);
}

}  // namespace zem
