/*
 * Rules on path text for which links of a snapshot may be put back or removed; acting on the
 * answer is left to the caller. Both decisions rest on IsAllowedLinkPath, and a restore also needs
 * a target strictly below the install folder.
 */
#include "base/snapshot_link_rules.h"

#include "base/path_compare.h"

namespace zem {
namespace {

bool EndsWithLinkExtension(std::wstring_view name) {
  constexpr std::wstring_view kExtension = L".lnk";
  // The name must be longer than the extension, so ".lnk" alone fails while "A.LNK" passes.
  return name.size() > kExtension.size() && PathsEqual(name.substr(name.size() - kExtension.size()), kExtension);
}

bool IsAllowedLinkPath(std::wstring_view entry_path, const ProductLinkPlaces& places) {
  // Must come first: it rules out ".." and ensures a backslash at index 2, so the rfind below
  // finds one.
  if (!IsPlainLocalPath(entry_path)) return false;
  for (const std::wstring& allowed : places.link_paths) {
    if (PathsEqual(entry_path, allowed)) return true;
  }
  const size_t slash = entry_path.rfind(L'\\');
  const std::wstring_view folder = entry_path.substr(0, slash), name = entry_path.substr(slash + 1);
  for (std::wstring_view allowed : places.link_folders) {
    while (!allowed.empty() && allowed.back() == L'\\') allowed.remove_suffix(1);
    // The folder must match exactly, so a link in a subfolder of an allowed folder is refused.
    if (!allowed.empty() && PathsEqual(folder, allowed) && EndsWithLinkExtension(name)) return true;
  }
  return false;
}

bool IsNameCharacter(wchar_t c) {
  if (c < 0x20) return false;
  for (wchar_t bad : std::wstring_view(L"<>:\"/\\|?*")) {
    // The colon is among these, so a stream name such as "a.lnk:x" is refused too.
    if (c == bad) return false;
  }
  return true;
}

}  // namespace

bool IsPlainLocalPath(std::wstring_view path) {
  const bool drive_letter = path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') ||
                                                 (path[0] >= L'a' && path[0] <= L'z'));
  if (!drive_letter || path[1] != L':' || path[2] != L'\\') return false;
  size_t start = 3;
  // With <=, a trailing backslash yields one more, empty part: in "C:\A\" |start| reaches 5, the
  // size, and the path is refused.
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring_view::npos) end = path.size();
    const std::wstring_view part = path.substr(start, end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    for (wchar_t c : part) {
      if (!IsNameCharacter(c)) return false;
    }
    start = end + 1;
  }
  return true;
}

SnapshotLinkAction DecideSnapshotLinkRestore(std::wstring_view entry_path, const ProductLinkPlaces& places,
                                             const std::optional<std::wstring>& target,
                                             std::wstring_view install_folder) {
  while (!install_folder.empty() && install_folder.back() == L'\\') install_folder.remove_suffix(1);
  if (!IsAllowedLinkPath(entry_path, places)) return SnapshotLinkAction::kSkipNotALinkPath;
  // IsPathBelowFolder compares text without resolving "..", so both sides must be plain first. An
  // install folder "C:\" has been cut to "C:", which is not plain, so nothing is restored for a
  // drive root.
  if (!target || !IsPlainLocalPath(*target) || !IsPlainLocalPath(install_folder) ||
      !IsPathBelowFolder(*target, install_folder)) {
    return SnapshotLinkAction::kSkipNotAProductLink;
  }
  return SnapshotLinkAction::kRestore;
}

SnapshotLinkAction DecideSnapshotLinkRemoval(std::wstring_view entry_path, const ProductLinkPlaces& places) {
  // The target plays no part here: the place of the link alone decides.
  return IsAllowedLinkPath(entry_path, places) ? SnapshotLinkAction::kRemove : SnapshotLinkAction::kSkipNotALinkPath;
}

const wchar_t* DescribeSnapshotLinkAction(SnapshotLinkAction action) {
  switch (action) {
    case SnapshotLinkAction::kRestore: return L"a link of the product: put back";
    case SnapshotLinkAction::kRemove: return L"was not there: removed";
    case SnapshotLinkAction::kSkipNotALinkPath: return L"not a path the product makes links at: left alone";
    case SnapshotLinkAction::kSkipNotAProductLink: return L"not a link of the product: not restored";
  }
  return L"?";
}

}  // namespace zem
