// DeleteFolderTree: deletes a folder tree with exceptions, reporting each
// file and folder to a window, and tells what it did (FolderTreeResult).
// What it is asked (FolderTreeRemoval):
//
//   folder           root of the tree; a trailing backslash is allowed
//   notify_window    receives WM_SETUP_MSG reports (protocol/win/setup_messages.h);
//                    may be null
//   profile          reports files with code 114 instead of 113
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
// caller. An empty folder path does nothing (|walked| false).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace zem::system {

// What a removal walk is asked to do.
struct FolderTreeRemoval {
  std::wstring folder;
  // Receives the reports (none without a window).
  HWND notify_window = nullptr;
  // A profile's removal: file reports with 114 instead of 113.
  bool profile = false;
  // A file of this name stays wherever it lies (empty: none).
  std::wstring keep_file_name;
  // Folders of these names stay with what they hold (IsExcludedFolder).
  std::wstring excluded_folders;
  // Called on the walking thread with each entry's full path (excluded
  // folders left out) after its folder has been listed and before the
  // entry is opened: for whoever watches the walk (a log, a test).
  std::function<void(const std::wstring& path)> on_entry;
};

// What a walk did.
struct FolderTreeResult {
  bool walked = false;  // false: an empty folder path, nothing happened
  bool root_removed = false;
  int files_removed = 0;
  int folders_removed = 0;  // the root and links to folders included
  // Files, folders and links that stayed: kept or excluded by name (a kept
  // folder's contents are not counted), read-only, in use, changed since
  // they were listed, or behind a link above the folder.
  int entries_left = 0;
  bool link_above = false;  // a link lies above the folder: nothing touched
};

[[nodiscard]] FolderTreeResult DeleteFolderTree(const FolderTreeRemoval& removal);

// The exclusion test of DeleteFolderTree for one folder name.
[[nodiscard]] bool IsExcludedFolder(const std::wstring& name, const std::wstring& excluded_folders);

}  // namespace zem::system
