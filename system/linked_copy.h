// A copy of an installed folder that costs almost nothing: every file of
// |from| appears in |to| as a hard link to the same data (a plain copy
// where the volume has no hard links). An update then deletes and writes
// files in the copy; a file it writes is always a new one (the caller
// leaves it out of the copy, |skip|), never written through a link, so
// the installed folder stays as it was.
//
// A hard link keeps the file's own owner and access list. |to| lies in a
// folder only administrators can change and becomes the installed folder
// when the update is done, so a file whose security lets anyone else
// change it, or that keeps rights of its own (base/staged_file_rules.h),
// is copied instead: the copy is a new file and inherits |to|'s security.
//
// The walk goes by handle, never back to a path: |from| is opened one
// folder at a time from its volume's root (a link on the way ends the
// copy), then each sub-folder relative to the handle of the folder it was
// listed in, as itself (FILE_OPEN_REPARSE_POINT), and entered only when it
// is the folder the listing showed; each file is opened the same way and
// linked from its handle into the handle of its new folder
// (FileLinkInformation with a root folder), or copied from that handle.
// So a junction swapped in after a folder was listed is never followed,
// and paths of any length work (nothing is named from the volume's root
// after the start). Links and junctions inside |from| are never followed;
// they are left out (traced). |to| must not exist; it is made, and its
// sub-folders, inheriting the security of the folder above it.
//
// Threads: any; no state (a judge given is called on the caller's thread).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/staged_file_rules.h"

namespace zem::system {

struct LinkedCopyResult {
  bool ok = false;
  size_t linked = 0;   // files that became hard links
  size_t copied = 0;   // files copied: no hard links on that volume, or security of their own
  size_t secured = 0;  // ... of those, files copied for their security
  size_t skipped = 0;  // files left out: in |skip|, or links
};

// Judges one file of |from|: |file| is the file opened to read its data
// and security (READ_CONTROL), |relative| its path below |from|.
using StagedFileJudge = std::function<StagedFileUse(HANDLE file, const std::wstring& relative)>;

// The owner and access list of the open file |file| as the rule takes them
// (|read| false when they cannot be read; the Win32 code is traced), and
// whether this process is elevated or SYSTEM.
[[nodiscard]] StagedFileFacts ReadStagedFileFacts(HANDLE file);

// What CopyFolderAsLinks does with each file: DecideStagedFileUse on
// ReadStagedFileFacts.
[[nodiscard]] StagedFileUse JudgeStagedFile(HANDLE file, const std::wstring& relative);

// |skip|: paths relative to |from| (either slash, any case) that are not
// copied. |from| and |to| are absolute; either may be longer than
// MAX_PATH. Files are judged by JudgeStagedFile.
[[nodiscard]] LinkedCopyResult CopyFolderAsLinks(const std::wstring& from, const std::wstring& to,
                                                 const std::vector<std::wstring>& skip);

// The same with another judge (tests: Wine keeps no access lists).
[[nodiscard]] LinkedCopyResult CopyFolderAsLinks(const std::wstring& from, const std::wstring& to,
                                                 const std::vector<std::wstring>& skip, const StagedFileJudge& judge);

}  // namespace zem::system
