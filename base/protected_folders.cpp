/*
 * Judges from path text alone, without touching the disk, whether a folder must be kept from
 * removal. IsProtectedFolder brings the folder and the entries of the set to one spelling through
 * NormalizeFolderPath, since the later steps compare plain text. It turns away roots, device paths
 * and paths it cannot pin down before it looks at the set, so a doubtful path counts as protected.
 */
#include "base/protected_folders.h"

#include "base/path_compare.h"

namespace zem {
namespace {

// Also true for "C:name", so a caller that needs an absolute path must look at the character after
// the colon.
bool IsDriveLetterPath(const std::wstring& path) {
  return path.size() >= 2 && path[1] == L':' &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// The components of a normalized path after its root ("C:" or "\\server\share").
std::vector<std::wstring> ComponentsAfterRoot(const std::wstring& path, bool* absolute) {
  std::vector<std::wstring> parts;
  size_t at = 0;
  *absolute = false;
  if (IsDriveLetterPath(path)) {
    if (path.size() > 2 && path[2] != L'\\') return parts;  // "C:name": relative to C:'s current folder
    *absolute = true;
    at = 2;
  } else if (path.compare(0, 2, L"\\\\") == 0) {
    // "\\server\share": both belong to the root.
    size_t server_end = path.find(L'\\', 2);
    if (server_end == std::wstring::npos) return parts;
    size_t share_end = path.find(L'\\', server_end + 1);
    if (share_end == std::wstring::npos) return parts;
    *absolute = true;
    at = share_end;
  } else {
    return parts;
  }
  // |at| stands on the backslash before a component. For "C:\Apps\ZEM" it is 2, the next backslash
  // is at 7 and the part is "Apps"; then 7 and the end, 11, give "ZEM".
  while (at < path.size()) {
    size_t next = path.find(L'\\', at + 1);
    if (next == std::wstring::npos) next = path.size();
    parts.push_back(path.substr(at + 1, next - at - 1));
    at = next;
  }
  return parts;
}

}  // namespace

std::wstring NormalizeFolderPath(const std::wstring& path) {
  std::wstring text = path;
  for (wchar_t& c : text) {
    if (c == L'/') c = L'\\';
  }
  // The longer prefix is tested first because it begins with the shorter one: cut by four,
  // "\\?\UNC\srv\share" would become the relative "UNC\srv\share".
  if (text.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    text = L"\\\\" + text.substr(8);
  } else if (text.compare(0, 4, L"\\\\?\\") == 0 || text.compare(0, 4, L"\\??\\") == 0) {
    text = text.substr(4);
  }
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The leading pair of a UNC path stays; any other run becomes one.
    if (text[i] == L'\\' && !out.empty() && out.back() == L'\\' && i >= 2) continue;
    out.push_back(text[i]);
  }
  while (out.size() > 2 && out.back() == L'\\') out.pop_back();
  if (out.size() == 3 && IsDriveLetterPath(out) && out[2] == L'\\') out.pop_back();
  return out;
}

bool IsDriveRoot(const std::wstring& path) {
  std::wstring text = NormalizeFolderPath(path);
  if (text.empty() || text == L"\\" || text == L"\\\\") return true;
  if (IsDriveLetterPath(text) && text.size() == 2) return true;
  bool absolute = false;
  std::vector<std::wstring> parts = ComponentsAfterRoot(text, &absolute);
  if (text.compare(0, 2, L"\\\\") == 0 && !absolute) return true;  // "\\server", "\\server\"
  return absolute && parts.empty();
}

bool IsProtectedFolder(const std::wstring& folder, const ProtectedFolderSet& set) {
  const std::wstring text = NormalizeFolderPath(folder);
  if (IsDriveRoot(text)) return true;
  // Tested before the split, which would read "\\.\C:\x" as server ".", share "C:" and an ordinary
  // component "x".
  if (text.compare(0, 4, L"\\\\.\\") == 0) return true;  // a device path
  bool absolute = false;
  std::vector<std::wstring> parts = ComponentsAfterRoot(text, &absolute);
  if (!absolute) return true;
  for (const std::wstring& part : parts) {
    // "", ".", "..", and what Windows folds into them ("...", ". .").
    if (part.find_first_not_of(L". ") == std::wstring::npos) return true;
  }
  for (const std::wstring& tree : set.trees) {
    if (IsPathInFolder(text, NormalizeFolderPath(tree))) return true;
  }
  for (const std::wstring& protected_folder : set.folders) {
    // The arguments are turned round here: the protected folder is looked for inside |text|, which
    // catches |text| as the folder itself or as one above it.
    if (IsPathInFolder(NormalizeFolderPath(protected_folder), text)) return true;
  }
  for (const std::wstring& parent : set.parents_of_protected) {
    const std::wstring base = NormalizeFolderPath(parent);
    // Directly inside: below it, with no backslash after the one that ends it.
    if (IsPathBelowFolder(text, base) && text.find(L'\\', base.size() + 1) == std::wstring::npos) return true;
  }
  return false;
}

}  // namespace zem
