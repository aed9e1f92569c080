// NtCreateFile by NT name, for the folder code that must hold what it opens
// from its first moment: the folder walk opens each entry relative to the
// handle of the folder it was listed in (system/folder_tree.h), and the
// work folder is made and opened in one step, with its security in place
// (system/work_folder.h); and a path is opened one folder at a time from
// its volume's root, never through a link, for removals that run elevated
// in folders others can change (a profile, a Desktop), and for the files
// the installer writes for its caller (system/durable_file.h, its log).
//
// Threads: any; no state.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string>

#include "base/win/scoped_resource.h"

namespace zem::system {

struct NtFileRequest {
  HANDLE parent = nullptr;  // the open folder |name| is relative to; null: |name| is absolute
  std::wstring name;        // relative to |parent|, or an absolute NT name ("\??\C:\x")
  ACCESS_MASK access = 0;
  ULONG attributes = 0;     // FILE_ATTRIBUTE_* of an object the call makes
  ULONG share = 0;
  ULONG disposition = FILE_OPEN;
  ULONG options = 0;        // FILE_* create options
  SECURITY_DESCRIPTOR* descriptor = nullptr;  // security of an object the call makes
};

// NtCreateFile with |request| (the name matched case-insensitively). On
// success |*handle| is the handle opened; on failure |*handle| is left as it
// was, and the thread's last error holds the status as a Win32 code.
// Returns NtCreateFile's status (negative on failure).
[[nodiscard]] NTSTATUS NtCreateFileByName(const NtFileRequest& request, HANDLE* handle);

// Opens the folder |path| (absolute: "C:\a\b", "\\server\share\a", no "." or
// ".." parts) one folder at a time: its volume's root by name, then each
// part relative to the handle of the one above and as itself
// (FILE_OPEN_REPARSE_POINT). A reparse point anywhere on the way, the
// folder itself included, ends the walk: the handle is empty and
// |*link_on_path| (when given) is set. The folder gets |access| and
// |share|; the folders above are opened to read their attributes only.
// Empty also when a part is missing or not a folder.
[[nodiscard]] win::ScopedHandle OpenFolderWithoutLinks(const std::wstring& path, ACCESS_MASK access, ULONG share,
                                                       bool* link_on_path = nullptr);

enum class PathKind { kFile, kFolder };

// Deletes the file, or empty folder, |path| through its parent opened by
// OpenFolderWithoutLinks: a link above it is never followed. Something of
// the other |kind| stays. A link in its place is removed as a link (never
// what it points to). True when it is gone; false, with the Win32 code
// traced, when it stays or was not there.
[[nodiscard]] bool DeletePathWithoutLinks(const std::wstring& path, PathKind kind);

// A file's folder held open, for files the installer writes for its caller
// (a report, a plan, its log, its journal) in folders others may change:
// the folder is opened once by OpenFolderWithoutLinks, and the file is
// then made, replaced and read by its name in that folder only, so a folder
// on the path swapped for a link afterwards changes nothing.
struct FileInFolder {
  win::ScopedHandle folder;  // listed, traversed; shared with everyone
  std::wstring name;         // the file's name in |folder|
};

// Opens the folder of the file |path| (made full first: GetFullPathNameW)
// as above. False, with |*link_on_path| set when that was why, when the
// path names no file in a folder that can be opened without links.
[[nodiscard]] bool OpenFileFolder(const std::wstring& path, FileInFolder* file, bool* link_on_path = nullptr);

// Creates |name| in |folder| as a new file, opened for |access| (synchronous
// reads and writes) with |share|; |options| adds FILE_* create options
// (FILE_WRITE_THROUGH). Any name taken, a link included, fails it: a link
// is never followed. Empty on failure, the thread's last error then set.
[[nodiscard]] win::ScopedHandle CreateNewFileIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access,
                                                ULONG share, ULONG options = 0);

// Opens the existing file |name| in |folder| as itself, for reading. Empty
// (last error set) when it is missing, a folder, or a link: a link is never
// followed, not even where the system opens what it points to (Wine).
[[nodiscard]] win::ScopedHandle OpenFileToReadIn(HANDLE folder, const std::wstring& name);

// Frees the name |name| in |folder| for a new file: a file there is
// deleted, a link is deleted as a link (never what it points to). True when
// the name is free; false (traced as |shown|, with the Win32 code) when a
// folder stands there, or a link that cannot be opened as itself (Wine
// opens what a host link points to: such a link stays, and what it points
// to is never touched).
[[nodiscard]] bool FreeNameIn(HANDLE folder, const std::wstring& name, const std::wstring& shown);

// How the open folder |folder| lists |name|: its attributes, or
// INVALID_FILE_ATTRIBUTES when it is not listed. Wine opens what a host
// symbolic link points to even as itself, so the listing is where a link
// to a folder shows for what it is.
[[nodiscard]] DWORD ListedAttributes(HANDLE folder, const std::wstring& name);

// Whether |entry|, opened as |name| in |folder|, is that entry itself and
// not what a link there points to: the system names the object it opened,
// and a followed link names its target (Wine lists a link to a file as
// that file; only this tells it apart).
[[nodiscard]] bool IsEntryItself(HANDLE folder, HANDLE entry, const std::wstring& name);

// Renames the open file |file| (opened with DELETE) to |name| in |folder|,
// the folder given by its handle (never by a path), replacing a file of
// that name when |replace|. False, with the last error set, when it fails.
[[nodiscard]] bool RenameIntoFolder(HANDLE file, HANDLE folder, const std::wstring& name, bool replace);

}  // namespace zem::system
