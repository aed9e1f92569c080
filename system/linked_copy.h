// A copy of an installed folder that costs almost nothing: every file of
// |from| appears in |to| as a hard link to the same data (a plain copy
// where the volume has no hard links). An update then deletes and writes
// files in the copy; a file it writes is always a new one (the caller
// leaves it out of the copy, |skip|), never written through a link, so
// the installed folder stays as it was.
//
// Links and junctions inside |from| are never followed; they are left out
// (traced). |to| must not exist; it is made, and its sub-folders, inheriting
// the security of the folder above it.
//
// Threads: any; no state.
#pragma once

#include <string>
#include <vector>

namespace zem::system {

struct LinkedCopyResult {
  bool ok = false;
  size_t linked = 0;   // files that became hard links
  size_t copied = 0;   // files copied (no hard links on that volume)
  size_t skipped = 0;  // files left out: in |skip|, or links
};

// |skip|: paths relative to |from| (either slash, any case) that are not
// copied.
[[nodiscard]] LinkedCopyResult CopyFolderAsLinks(const std::wstring& from, const std::wstring& to,
                                                 const std::vector<std::wstring>& skip);

}  // namespace zem::system
