#include "package/catalog_walk.h"

#include "base/file_system.h"
#include "base/path_compare.h"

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

wchar_t AsciiUpper(wchar_t c) {
  return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// A component that Windows opens as a device instead of a file: one of the
// reserved names, in any letter case, before the first dot (so "nul.txt"
// and "CON.tar.gz" too) and with the spaces before that dot or the end
// stripped ("CON ." and "aux." as well). The superscript digits count for
// COM and LPT as Windows counts them.
bool IsDeviceComponent(const std::wstring& component) {
  size_t end = component.find(L'.');
  if (end == std::wstring::npos) end = component.size();
  while (end > 0 && component[end - 1] == L' ') --end;
  std::wstring base;
  for (size_t i = 0; i < end; ++i) base += AsciiUpper(component[i]);
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  if (base.size() != 4) return false;
  if (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0) return false;
  const wchar_t digit = base[3];
  return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
         digit == L'\u00B3';
}

// |path| with "/" as "\\", runs of separators as one and no trailing one
// (but the one of a drive root "C:\\" or of "\\" alone).
std::wstring CanonicalForm(const std::wstring& path) {
  std::wstring out;
  for (wchar_t c : path) {
    if (IsSeparator(c)) {
      if (!out.empty() && out.back() == L'\\') continue;
      out += L'\\';
    } else {
      out += c;
    }
  }
  while (out.size() > 1 && out.back() == L'\\' && out[out.size() - 2] != L':') out.pop_back();
  return out;
}

}  // namespace

bool IsPathInsideFolder(const std::wstring& folder, const std::wstring& path) {
  return IsPathInFolder(CanonicalForm(path), CanonicalForm(folder));
}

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
  if (!relative.empty() && !IsSeparator(relative[0])) return false;
  if (relative.find(L':') != std::wstring::npos) return false;
  if (relative.find(L'\0') != std::wstring::npos) return false;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = start;
    while (end < relative.size() && !IsSeparator(relative[end])) ++end;
    const std::wstring component = relative.substr(start, end - start);
    if (IsEscapingComponent(component) || IsDeviceComponent(component)) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace zem::package
