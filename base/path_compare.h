// Path text compared as Windows compares file names.
//
// PathsEqual is the one test of "the same path" for names on Windows file
// systems: the same text but for letter case (CompareStringOrdinal ignoring
// case on Windows, which folds letters the way the file systems' name
// comparison does; the other builds fold ASCII letters only). The text is
// taken as given: the caller normalizes both sides alike first (separators,
// "\\?\" prefixes, trailing backslashes, long names) where that matters.
//
// IsPathInFolder is the one containment test: |path| is |folder| itself or
// lies below it, on whole components, so "C:\ZEM2" is not in "C:\ZEM".
// Components are separated by backslashes; trailing backslashes of either
// side are ignored. Neither side is resolved: the caller hands in paths
// without "." or ".." components (absolute and normalized, or checked).
#pragma once

#include <string_view>

namespace zem {

[[nodiscard]] bool PathsEqual(std::wstring_view a, std::wstring_view b);

// |path| is |folder| or below it. False for an empty |path| or |folder|.
[[nodiscard]] bool IsPathInFolder(std::wstring_view path, std::wstring_view folder);

// |path| lies strictly below |folder|: in it, and not |folder| itself.
[[nodiscard]] bool IsPathBelowFolder(std::wstring_view path, std::wstring_view folder);

}  // namespace zem
