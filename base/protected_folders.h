// Folders that no removal may empty, whatever they hold: a drive root, the
// Windows folder and everything in it, a Program Files root, the profiles
// folder, a user's profile root and the shell folders Desktop, Documents
// and Downloads (and every folder above one of them). A pure rule on path
// text; the machine's own folders are handed in (system/protected_folders.h
// gathers them), so the rule is the same everywhere and testable anywhere.
//
// Paths are Windows paths. The text is compared after NormalizeFolderPath,
// as Windows compares file names (base/path_compare.h). The caller makes the path absolute
// first (GetFullPathNameW); a path with a component made only of dots and
// spaces (".", "..", "..."), or one that is not absolute, is refused rather
// than guessed at.
#pragma once

#include <string>
#include <vector>

namespace zem {

struct ProtectedFolderSet {
  // Protected together with everything below them (the Windows folder).
  std::vector<std::wstring> trees;
  // Protected themselves and through every folder above them (removing a
  // parent removes them too): Program Files roots, the profiles folder,
  // profile roots, Desktop, Documents, Downloads.
  std::vector<std::wstring> folders;
  // Every folder directly inside one of these is protected (the profiles
  // folder: each user's profile root, also other users').
  std::vector<std::wstring> parents_of_protected;
};

// "/" read as "\", a "\\?\" or "\\?\UNC\" prefix dropped, runs of
// backslashes after the first two folded into one, trailing backslashes
// removed: "C:/Apps//ZEM\" -> "C:\Apps\ZEM", "C:\" -> "C:",
// "\\?\UNC\srv\share\x" -> "\\srv\share\x".
std::wstring NormalizeFolderPath(const std::wstring& path);

// True for a path that names the root of a volume, or less: "", "\",
// "C:", "C:\", "\\server", "\\server\share", "\\?\C:\" (after
// normalization).
[[nodiscard]] bool IsDriveRoot(const std::wstring& path);

// True when |folder| must never be removed: a drive root, a path that is
// not absolute or has "." / ".." components, a folder inside one of
// |set.trees|, a folder of |set.folders| or any folder above one, or a
// folder directly inside one of |set.parents_of_protected|.
[[nodiscard]] bool IsProtectedFolder(const std::wstring& folder, const ProtectedFolderSet& set);

}  // namespace zem
