// Paths past the 260 characters of the Win32 file calls.
//
// CreateFileW, CreateDirectoryW, DeleteFileW, RemoveDirectoryW,
// FindFirstFileW, MoveFileExW, GetFileAttributesW and SetFileAttributesW
// refuse a path of MAX_PATH (260) characters or more, CreateDirectoryW one
// of 248 or more, unless it carries the "\\?\" prefix. With the prefix
// the path goes to the file system as it is, up to 32,767 characters, and
// nothing normalizes it any more: it must be absolute, hold backslashes
// only, no "." or ".." parts and no doubled separators. The file calls of
// base/ (file.h, file_system.h) hand every path that long over in that
// form, so that a product's files may lie at any depth below its folder.
//
// Portable (a pure function, tested natively); the Windows builds apply it
// in base/win/file_win.cpp, after making a relative path absolute.
#pragma once

#include <cstddef>
#include <string>

namespace zem {

// From this length on a path needs the prefix (CreateDirectoryW's limit:
// MAX_PATH less room for an 8.3 file name, also the lowest of the calls').
inline constexpr size_t kLongPathFrom = 248;

// True for "C:\..." (either slash) and "\\server\share..." (either slash),
// and for paths already in the "\\?\", "\??\" or device ("\\.\") form.
[[nodiscard]] bool IsAbsoluteWindowsPath(const std::wstring& path);

// |path| as the Win32 file calls take it. Unchanged when it is shorter than
// kLongPathFrom, already has the "\\?\" (or "\??\") prefix, is a device
// path ("\\.\..."), or is not absolute ("a\b", "C:a", "\a": the caller
// makes it absolute first). Otherwise its prefixed form, normalized as
// Windows normalizes a path without the prefix: "C:\a" becomes
// "\\?\C:\a" and "\\server\share\a" "\\?\UNC\server\share\a"; "/" becomes
// "\", runs of separators one, a "." part goes, a ".." part takes the part
// before it away (never the drive or the share), and trailing dots and
// spaces of the last part go ("name." is "name").
[[nodiscard]] std::wstring ExtendedLengthPath(const std::wstring& path);

#ifdef _WIN32
// ExtendedLengthPath of |path| made absolute (GetFullPathNameW, against the
// current folder) when it is relative and that makes it long: what every
// path-taking file call of base/ hands to Windows. Code that calls the
// Win32 file functions itself does the same for a path that can be long.
[[nodiscard]] std::wstring Win32FilePath(const std::wstring& path);
#endif

}  // namespace zem
