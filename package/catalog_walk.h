// The walk that ties a catalog to its data stream.
//
// For each folder level: every sub-folder in document order (folder step,
// then the sub-folder's own walk), then every file of that level in
// document order (pause gate, then file step). The contents of a package are
// the files' bytes in exactly this order. Both packing and extraction walk
// this way, which is why reading and writing agree.
#pragma once

#include <functional>
#include <string>

#include "package/package_catalog.h"

namespace zem::package {

struct WalkSteps {
  // Called before each folder's contents. May be empty.
  std::function<void(CatalogFolder& folder)> folder_step;
  // Called for each file with the folder that holds it.
  std::function<void(CatalogFolder& parent, CatalogFile& file)> file_step;
  // Called before each file; blocks while the walk is paused. May be empty.
  std::function<void()> pause_gate;
  // Checked before each folder and each file. May be empty.
  std::function<bool()> should_stop;
};

// True when the walk reached its end, false when should_stop ended it.
[[nodiscard]] bool WalkCatalog(PackageCatalog& catalog, const WalkSteps& steps);

// Destination path of a folder: |destination| followed by the folder's "n"
// text, in the platform's form.
std::wstring FolderDestinationPath(const std::wstring& destination, const CatalogFolder& folder);

// Destination path of a file: |destination|, the parent's "n" text (a single
// backslash when it has none), then the file's name, in the platform's form.
std::wstring FileDestinationPath(const std::wstring& destination, const CatalogFolder& parent,
                                 const CatalogFile& file);

// The path below the destination that a catalog entry names ("n" of the
// folder, plus the file name for a file), in catalog (backslash) form.
std::wstring FileRelativePath(const CatalogFolder& parent, const CatalogFile& file);

// True when a relative catalog path stays inside the destination it is
// joined to: empty (the destination itself) or beginning with a separator
// (the destination and the path are joined by plain concatenation, so
// "x\" would name "<destination>x\", a folder beside it); no component
// that walks up or that the platform strips to
// nothing ("..", ".", "...", "  "), no component that names a device
// (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 in any case, also with an
// extension or trailing dots and spaces: "nul.txt", "CON .", "aux."), no
// drive or stream colon. Both slashes count as separators, as they do on
// Windows.
[[nodiscard]] bool IsContainedRelativePath(const std::wstring& relative);

// True when |path| is |folder| itself or lies below it, compared on their
// canonical forms: both slashes are separators, doubled and trailing
// separators collapse, letters compare without case (as Windows file names
// do: base/path_compare.h). The second check of every extracted entry, after
// IsContainedRelativePath, on the joined path itself.
[[nodiscard]] bool IsPathInsideFolder(const std::wstring& folder, const std::wstring& path);

}  // namespace zem::package
