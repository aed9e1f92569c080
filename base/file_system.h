// Folder and path helpers over the platform's file system.
//
// Catalog paths use backslashes; NativePath maps them onto the platform's
// separator right where a path meets the file system. All functions report
// failure by their return value; none throws.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zem {

#ifdef _WIN32
inline constexpr wchar_t kPathSeparator = L'\\';
#else
inline constexpr wchar_t kPathSeparator = L'/';
#endif

// Backslashes become the platform separator (a no-op on Windows).
std::wstring NativePath(const std::wstring& catalog_path);

// |folder| + separator + |name|; no separator is doubled.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// Creates one folder; false when it exists already or cannot be created.
[[nodiscard]] bool CreateFolder(const std::wstring& path);
// Creates a folder with all missing parents; true when it exists afterwards.
// When |created| is given, every folder this call created is appended to it,
// parents first.
[[nodiscard]] bool CreateFolderTree(const std::wstring& path, std::vector<std::wstring>* created = nullptr);

[[nodiscard]] bool PathExists(const std::wstring& path);
// Clears the read-only mark of an existing file (Windows' read-only
// attribute; the owner's write permission on POSIX). True when it had the
// mark and it is gone now; false for a file without it, a folder, or none.
[[nodiscard]] bool ClearReadOnly(const std::wstring& path);
[[nodiscard]] bool IsFolder(const std::wstring& path);
[[nodiscard]] bool RemoveFile(const std::wstring& path);
// Deletes a scratch file this program made and no longer needs. One that
// cannot be deleted stays for the clean-up of the folder that holds it.
inline void DiscardScratchFile(const std::wstring& path) { static_cast<void>(RemoveFile(path)); }
// Removes a folder only when it is empty; false otherwise.
[[nodiscard]] bool RemoveEmptyFolder(const std::wstring& path);

// The system temporary folder, without a trailing separator.
std::wstring TempFolder();

// Calls |visit| for each entry of |folder| in the order the file system
// returns them, "." and ".." included. |is_folder| follows links the way the
// platform's enumeration does. False when the folder cannot be listed.
[[nodiscard]] bool EnumerateFolder(const std::wstring& folder,
                     const std::function<void(const std::wstring& name, bool is_folder)>& visit);

// True when |folder| can be listed and holds nothing but "." and "..".
[[nodiscard]] bool IsEmptyFolder(const std::wstring& folder);

// Sleeps the calling thread.
void SleepMilliseconds(unsigned milliseconds);

}  // namespace zem
