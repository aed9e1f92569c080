#include "base/path_compare.h"

namespace zem {
namespace {

std::wstring_view WithoutTrailingBackslashes(std::wstring_view path) {
  while (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  return path;
}

}  // namespace

bool IsPathInFolder(std::wstring_view path, std::wstring_view folder) {
  if (path.empty() || folder.empty()) return false;
  // "\" (or "C:\" as "C:") keeps what is left of it; a path in it starts
  // with that, then a backslash.
  folder = WithoutTrailingBackslashes(folder);
  path = WithoutTrailingBackslashes(path);
  if (path.size() < folder.size() || !PathsEqual(path.substr(0, folder.size()), folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == L'\\';
}

bool IsPathBelowFolder(std::wstring_view path, std::wstring_view folder) {
  return IsPathInFolder(path, folder) &&
         WithoutTrailingBackslashes(path).size() > WithoutTrailingBackslashes(folder).size();
}

}  // namespace zem
