// DeleteFolderTree: deletes a folder tree with exceptions, reporting each
// file and folder to a window.
//
//   folder           root of the tree; a trailing backslash is allowed
//   notify_window    receives WM_SETUP_MSG reports (workers/setup_messages.h);
//                    may be null
//   profile_flag     non-zero reports files with code 114 instead of 113
//   keep_file_name   a file with exactly this name (case-sensitive) stays,
//                    at any depth; empty keeps nothing
//   excluded_folders folder names, each followed by ";" (for example
//                    "Application Data;setupmodule;"); a sub-folder whose
//                    name appears as ";name;" in the list, or that the list
//                    begins with as "name;", stays with all it contains, at
//                    any depth (case-sensitive; an entry without its ";"
//                    never matches)
//
// Reports, when notify_window is a window at that moment:
//   - each file: SENT {file name, 113 or 114, 0 deleted / 2 kept or not
//     deletable}; the walk waits for the window's thread and frees the
//     record itself;
//   - each folder, after its contents: POSTED {folder path, 113, 1 removed /
//     0 not}; the receiver frees the record. Posted reports may arrive
//     after sent ones of files deleted later.
// Read-only files and files in use stay (value 2); the walk never stops
// early. A folder that keeps anything stays, and so do all folders above it.
//
// The walk goes by handle: each folder is opened relative to the folder it
// was listed in, as itself (FILE_FLAG_OPEN_REPARSE_POINT) and without
// FILE_SHARE_DELETE, so that no one can rename it or put a link in its
// place while the walk is inside it; it is listed and checked through that
// handle, and each entry is deleted through a handle opened the same way.
// An entry is entered or deleted only when the object opened is the one the
// listing showed (same file ID, a link exactly when listed as one): a
// folder swapped for a link (or anything else) after the listing is left
// alone and reported as a folder not removed (0).
//
// Links: an entry that is a reparse point (junction or symbolic link) is
// never entered. A directory link is removed as a link, never through its
// target, and reported like a folder (1 removed, 0 not); a link of a kind
// that cannot be removed safely stays (0). What a link points to is never
// touched. This holds for the root too: when |folder| itself is a
// directory link, only the link goes (one folder report, nothing else is
// walked or reported) and its target keeps everything in it.
//
// Threads: runs on the caller's thread; because file reports are sent, the
// window's thread must keep handling messages and never wait for the
// caller. Result: false only for an empty folder path (nothing happens),
// else true.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace zem::system {

// A seam for tests: called on the walking thread with each entry's full
// path (excluded folders left out) after its folder has been listed and
// before the entry is opened.
struct FolderTreeHooks {
  std::function<void(const std::wstring& path)> before_entry;
};

[[nodiscard]] bool DeleteFolderTree(const std::wstring& folder, HWND notify_window, int profile_flag,
                      const std::wstring& keep_file_name, const std::wstring& excluded_folders,
                      const FolderTreeHooks& hooks = {});

// The exclusion test of DeleteFolderTree for one folder name.
[[nodiscard]] bool IsExcludedFolder(const std::wstring& name, const std::wstring& excluded_folders);

}  // namespace zem::system
