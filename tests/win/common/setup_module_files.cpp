/*
 * Resolves a path against the running executable's folder, so the current directory does not
 * matter.
 */
#include "tests/win/common/setup_module_files.h"

#include <windows.h>

namespace zem::test {

std::wstring PathBesideExecutable(std::wstring relative) {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder = folder.substr(0, folder.find_last_of(L'\\'));
  for (wchar_t& c : relative) {
    if (c == L'/') c = L'\\';
  }
  // Folds any ".." steps in |relative|, so "..\x" beside C:\a\b gives C:\a\x.
  wchar_t full[MAX_PATH] = {};
  ::GetFullPathNameW((folder + L"\\" + relative).c_str(), MAX_PATH, full, nullptr);
  return full;
}

}  // namespace zem::test
