#include "package/catalog_walk.h"

#include "base/file_system.h"

namespace zem::package {
namespace {

bool WalkFolder(CatalogFolder& folder, const WalkSteps& steps) {
  for (CatalogFolder& sub : folder.folders) {
    if (steps.should_stop && steps.should_stop()) return false;
    if (steps.folder_step) steps.folder_step(sub);
    if (!WalkFolder(sub, steps)) return false;
  }
  for (CatalogFile& file : folder.files) {
    if (steps.should_stop && steps.should_stop()) return false;
    if (steps.pause_gate) steps.pause_gate();
    if (steps.should_stop && steps.should_stop()) return false;
    steps.file_step(folder, file);
  }
  return true;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A component that Windows path handling turns into "." or ".." or nothing:
// only dots and spaces, with trailing ones stripped.
bool IsEscapingComponent(const std::wstring& component) {
  if (component.empty()) return false;  // doubled separators collapse
  for (wchar_t c : component) {
    if (c != L'.' && c != L' ') return false;
  }
  return true;
}

}  // namespace

bool WalkCatalog(PackageCatalog& catalog, const WalkSteps& steps) {
  return WalkFolder(catalog.root, steps);
}

std::wstring FolderDestinationPath(const std::wstring& destination, const CatalogFolder& folder) {
  return NativePath(destination + folder.path);
}

std::wstring FileRelativePath(const CatalogFolder& parent, const CatalogFile& file) {
  return (parent.path.empty() ? std::wstring(L"\\") : parent.path) + file.name;
}

std::wstring FileDestinationPath(const std::wstring& destination, const CatalogFolder& parent,
                                 const CatalogFile& file) {
  return NativePath(destination + FileRelativePath(parent, file));
}

bool IsContainedRelativePath(const std::wstring& relative) {
  if (relative.find(L':') != std::wstring::npos) return false;
  if (relative.find(L'\0') != std::wstring::npos) return false;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = start;
    while (end < relative.size() && !IsSeparator(relative[end])) ++end;
    if (IsEscapingComponent(relative.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace zem::package
