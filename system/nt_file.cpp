/*
 * Opens, creates, reads, deletes and renames single entries relative to an open folder handle,
 * after walking an absolute path down to that folder one part at a time. Opens and creations go
 * through NtCreateFileByName, which leaves a failed status in the thread's last error. What a name
 * is gets asked from two sides: the parent's listing (ListedAttributesIn) and the handle opened
 * (IsPlainFolder, IsEntryItselfIn). OpenFileFolder gives the handle and name that the functions
 * ending in "In" and RenameIntoFolder work with. FreeNameIn has to come before CreateNewFileIn
 * when the name may be taken.
 */
#include "system/nt_file.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/path_compare.h"
#include "base/protected_folders.h"
#include "base/win/trace.h"

namespace zem::system {
namespace {

// Others may still read, write, rename or delete the object while it is held; the handle stays on
// the same object even when its name changes.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kOpenAsItself = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;

// Opens files and folders alike, since no option asks for either kind; the caller checks what it
// got. On failure |handle| stays null and the last error tells why.
win::ScopedHandle OpenPart(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share) {
  NtFileRequest request;
  request.parent = parent;
  request.name = name;
  // FILE_READ_ATTRIBUTES lets GetFileInformationByHandle work on the handle later; SYNCHRONIZE is
  // required by the synchronous option in kOpenAsItself.
  request.access = access | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  request.share = share;
  request.disposition = FILE_OPEN;
  request.options = kOpenAsItself;
  HANDLE handle = nullptr;
  static_cast<void>(NtCreateFileByName(request, &handle));
  return win::ScopedHandle(handle);
}

// The root of |path| ("C:\", "\\server\share\") as an NT name, and the parts
// below it; false for a path that is not absolute or has "." / ".." parts.
bool SplitPath(const std::wstring& path, std::wstring* nt_root, std::vector<std::wstring>* parts) {
  const std::wstring normalized = NormalizeFolderPath(path);
  size_t root_end = std::wstring::npos;  // the separator after the root
  // Tries each prefix that ends before a separator and keeps the longest one IsDriveRoot accepts.
  for (size_t at = normalized.find(L'\\'); at != std::wstring::npos; at = normalized.find(L'\\', at + 1)) {
    if (IsDriveRoot(normalized.substr(0, at))) root_end = at;
  }
  // With nothing below the root, |start| lies past the end further down and |parts| stays empty.
  if (!normalized.empty() && IsDriveRoot(normalized)) root_end = normalized.size();  // the root itself
  if (root_end == std::wstring::npos) return false;
  std::wstring root = normalized.substr(0, root_end);
  // This goes before the server test below, because "\\?\" also begins with two backslashes and
  // would pass for a server name.
  if (root.rfind(L"\\\\?\\", 0) == 0) root = root.substr(4);
  if (root.size() == 2 && root[1] == L':') {
    *nt_root = L"\\??\\" + root + L"\\";
  } else if (root.rfind(L"\\\\", 0) == 0) {
    *nt_root = L"\\??\\UNC\\" + root.substr(2) + L"\\";
  } else {
    return false;
  }
  parts->clear();
  size_t start = root_end + 1;
  while (start <= normalized.size()) {
    size_t end = normalized.find(L'\\', start);
    if (end == std::wstring::npos) end = normalized.size();
    const std::wstring part = normalized.substr(start, end - start);
    // The parts go to NtCreateFile one by one, and it does not resolve dot parts by their text as
    // the Win32 path functions do.
    if (part == L"." || part == L"..") return false;
    // A doubled separator leaves an empty part, which names nothing and is dropped.
    if (!part.empty()) parts->push_back(part);
    start = end + 1;
  }
  return true;
}

// How the open folder |parent| lists |name|: its attributes, or
// INVALID_FILE_ATTRIBUTES when it is not listed. (Wine opens what a host
// symbolic link points to, so only the listing shows such a link.)
DWORD ListedAttributesIn(HANDLE parent, const std::wstring& name) {
  // The entries hold 64-bit fields, hence the alignment.
  alignas(8) BYTE buffer[16384];
  // The listing position belongs to the handle, so the first call restarts it; an earlier search
  // on the same handle may have left it in the middle.
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (::GetFileInformationByHandleEx(parent, kind, buffer, sizeof(buffer))) {
    // Later calls go on from where the last buffer ended; restarting again would return the first
    // buffer forever. The end of the listing shows as a failed call.
    kind = FileIdBothDirectoryInfo;
    for (const BYTE* at = buffer;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      // FileNameLength counts bytes and the name has no terminator, so the view needs its length
      // in characters.
      const int length = static_cast<int>(entry->FileNameLength / sizeof(wchar_t));
      if (PathsEqual(std::wstring_view(entry->FileName, length), name)) {
        return entry->FileAttributes;
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  return INVALID_FILE_ATTRIBUTES;
}

// |*link| is only ever set, never cleared, so the caller starts it at false. The link test comes
// first because a junction carries the folder attribute too.
bool IsPlainFolder(HANDLE handle, bool* link) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    *link = true;
    return false;
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The name of the open file or folder |handle| on its volume ("\a\b").
bool NameOnVolume(HANDLE handle, std::wstring* name) {
  // Room for 32768 characters, the longest name NT can give, after the header. DWORD elements keep
  // the structure aligned.
  std::vector<DWORD> buffer((sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t)) / sizeof(DWORD) + 1);
  const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
  if (!::GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), size)) return false;
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
  name->assign(info->FileName, info->FileNameLength / sizeof(wchar_t));
  return true;
}

// Whether |entry|, opened as |name| in |folder|, is that entry itself. Wine
// opens what a host link points to, and lists a link to a file as that
// file; only the name of what was opened then tells it apart.
bool IsEntryItselfIn(HANDLE folder, HANDLE entry, const std::wstring& name) {
  // Builds the name the entry should have: "x" in "\a" must be "\a\x". The volume's root is
  // already "\" and gets no second separator. A name that cannot be read counts as not the entry.
  std::wstring folder_name, entry_name;
  if (!NameOnVolume(folder, &folder_name) || !NameOnVolume(entry, &entry_name)) return false;
  if (folder_name.empty() || folder_name.back() != L'\\') folder_name += L'\\';
  return PathsEqual(entry_name, folder_name + name);
}

// Deletes |name|, listed in |parent| with |listed| attributes, as
// DeletePathWithoutLinks says; |function| and |shown| name it in the trace.
// With |only_itself| an entry that opens as something else (a link Wine
// follows) is left alone too.
bool DeleteListedEntry(HANDLE parent, const std::wstring& name, DWORD listed, PathKind kind, const char* function,
                       const std::wstring& shown, bool only_itself = false) {
  // The checks below and the deletion use this one handle, so what was checked is what gets
  // deleted, even if the name is given to something else meanwhile.
  win::ScopedHandle entry = OpenPart(parent, name, DELETE, kShareAll);
  if (!entry) {
    win::TraceLastError(function, shown + L": cannot be opened");
    return false;
  }
  if (only_itself && !IsEntryItselfIn(parent, entry.Get(), name)) {
    win::Trace(function, shown + L": a link that cannot be opened as itself; left alone");
    return false;
  }
  const bool listed_folder = (listed & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Only entries that are not links must match |kind|; a link to a folder may go where a file was
  // expected, since just the link is removed.
  if (!(listed & FILE_ATTRIBUTE_REPARSE_POINT) && listed_folder != (kind == PathKind::kFolder)) {
    win::Trace(function, shown + (listed_folder ? L": a folder, not a file; left alone" : L": a file, not a folder; left alone"));
    return false;
  }
  // A link is deleted only when the handle is the link itself.
  BY_HANDLE_FILE_INFORMATION info = {};
  // If the listing shows a link but the handle does not, the handle stands for the target, and
  // deleting through it would delete the target.
  if ((listed & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (!::GetFileInformationByHandle(entry.Get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
    win::Trace(function, shown + L": a link that cannot be opened as itself; left alone");
    return false;
  }
  // This only marks the entry; the name disappears when the last handle to it closes, here |entry|
  // on return unless another is open. A folder that is not empty fails at this call.
  FILE_DISPOSITION_INFO disposition = {TRUE};
  if (!::SetFileInformationByHandle(entry.Get(), FileDispositionInfo, &disposition, sizeof(disposition))) {
    win::TraceLastError(function, shown + L": not deleted");
    return false;
  }
  return true;
}

}  // namespace

NTSTATUS NtCreateFileByName(const NtFileRequest& request, HANDLE* handle) {
  UNICODE_STRING name;
  name.Buffer = const_cast<wchar_t*>(request.name.c_str());
  name.Length = static_cast<USHORT>(request.name.size() * sizeof(wchar_t));
  name.MaximumLength = name.Length;
  OBJECT_ATTRIBUTES object;
  // A parent handle makes the name relative to it. OBJ_INHERIT is not given, so child processes do
  // not inherit the handle.
  InitializeObjectAttributes(&object, &name, OBJ_CASE_INSENSITIVE, request.parent, request.descriptor);
  IO_STATUS_BLOCK io = {};
  HANDLE opened = nullptr;
  const NTSTATUS status = ::NtCreateFile(&opened, request.access, &object, &io, nullptr, request.attributes,
                                         request.share, request.disposition, request.options, nullptr, 0);
  if (status >= 0) {
    *handle = opened;
  } else {
    ::SetLastError(::RtlNtStatusToDosError(status));
  }
  return status;
}

win::ScopedHandle OpenFolderWithoutLinks(const std::wstring& path, ACCESS_MASK access, ULONG share,
                                         bool* link_on_path) {
  bool link = false;
  if (link_on_path) *link_on_path = false;
  std::wstring nt_root;
  std::vector<std::wstring> parts;
  if (!SplitPath(path, &nt_root, &parts)) return win::ScopedHandle();
  // The volume's root: trusted as the system names it.
  NtFileRequest request;
  request.name = nt_root;
  // When the path is the root itself, the root is the folder asked for and gets the caller's
  // access and share.
  request.access = (parts.empty() ? access : FILE_LIST_DIRECTORY) | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  request.share = parts.empty() ? share : kShareAll;
  request.disposition = FILE_OPEN;
  request.options = FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;
  HANDLE root = nullptr;
  if (NtCreateFileByName(request, &root) < 0) return win::ScopedHandle();
  win::ScopedHandle at(root);
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    // A name that is not listed is not refused here; the open below decides. A short 8.3 name, for
    // instance, is not compared in the listing but can still open.
    const DWORD listed = ListedAttributesIn(at.Get(), parts[i]);
    if (listed != INVALID_FILE_ATTRIBUTES && (listed & FILE_ATTRIBUTE_REPARSE_POINT)) {
      if (link_on_path) *link_on_path = true;
      return win::ScopedHandle();
    }
    // For "C:\a\b", "a" is opened with FILE_LIST_DIRECTORY because the next round lists it, and
    // "b" with |access| and |share|.
    win::ScopedHandle next =
        OpenPart(at.Get(), parts[i], last ? access : FILE_LIST_DIRECTORY, last ? share : kShareAll);
    if (!next || !IsPlainFolder(next.Get(), &link)) {
      if (link_on_path) *link_on_path = link;
      return win::ScopedHandle();
    }
    // The parent is given up only now that the child is open; the next part is looked up in the
    // child's handle.
    at = std::move(next);
  }
  return at;
}

bool DeletePathWithoutLinks(const std::wstring& path, PathKind kind) {
  const std::wstring normalized = NormalizeFolderPath(path);
  const size_t slash = normalized.rfind(L'\\');
  // A path without a separator, or with nothing after the last one, names no entry to delete.
  if (slash == std::wstring::npos || slash + 1 >= normalized.size()) return false;
  bool link = false;
  win::ScopedHandle parent = OpenFolderWithoutLinks(normalized.substr(0, slash), FILE_LIST_DIRECTORY, kShareAll, &link);
  if (!parent) {
    win::Trace(__func__, normalized + (link ? L": a link lies above it; left alone" : L": its folder cannot be opened"));
    return false;
  }
  const std::wstring name = normalized.substr(slash + 1);
  const DWORD listed = ListedAttributesIn(parent.Get(), name);
  if (listed == INVALID_FILE_ATTRIBUTES) return false;  // not there
  return DeleteListedEntry(parent.Get(), name, listed, kind, __func__, normalized);
}

bool OpenFileFolder(const std::wstring& path, FileInFolder* file, bool* link_on_path) {
  if (link_on_path) *link_on_path = false;
  // A relative name is made full as Windows would open it; "." and ".."
  // go with it, as Windows drops them by their text.
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  // A buffer that is too small makes the call return the size needed, terminator included. A full
  // path of 300 characters returns 301 first, then 300 once the buffer holds 301.
  if (length >= full.size()) {
    full.resize(length);
    length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  }
  // The second call can still come up short if the current folder changed in between.
  if (length == 0 || length >= full.size()) return false;
  full.resize(length);
  const size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 >= full.size()) return false;
  win::ScopedHandle folder = OpenFolderWithoutLinks(full.substr(0, slash), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                                    kShareAll, link_on_path);
  if (!folder) return false;
  // |*file| is filled only on success; a failed call leaves it as it was.
  file->folder = std::move(folder);
  file->name = full.substr(slash + 1);
  return true;
}

// DELETE is not added to |access|: a file meant for RenameIntoFolder needs the caller to ask for
// it.
win::ScopedHandle CreateNewFileIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                                  ULONG options) {
  NtFileRequest request;
  request.parent = folder;
  request.name = name;
  request.access = access | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  request.attributes = FILE_ATTRIBUTE_NORMAL;
  request.share = share;
  // FILE_CREATE fails on any existing name instead of opening or emptying what is there.
  request.disposition = FILE_CREATE;
  request.options = options | FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT;
  HANDLE handle = nullptr;
  static_cast<void>(NtCreateFileByName(request, &handle));
  return win::ScopedHandle(handle);
}

win::ScopedHandle OpenFileToReadIn(HANDLE folder, const std::wstring& name) {
  const DWORD listed = ListedAttributesIn(folder, name);
  // An unlisted name goes on to the open, which then sets the fitting error for a missing file.
  if (listed != INVALID_FILE_ATTRIBUTES && (listed & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return win::ScopedHandle();
  }
  NtFileRequest request;
  request.parent = folder;
  request.name = name;
  request.access = GENERIC_READ | SYNCHRONIZE;
  // The open fails while someone holds the file for writing, and nobody can start writing it while
  // this handle is open.
  request.share = FILE_SHARE_READ;
  request.disposition = FILE_OPEN;
  request.options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT;
  HANDLE handle = nullptr;
  if (NtCreateFileByName(request, &handle) < 0) return win::ScopedHandle();
  win::ScopedHandle file(handle);
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!::GetFileInformationByHandle(file.Get(), &info)) return win::ScopedHandle();
  // Asked again of the handle, because the entry may have changed since it was listed. No system
  // call failed here, so the error is set by hand.
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      !IsEntryItselfIn(folder, file.Get(), name)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return win::ScopedHandle();
  }
  return file;
}

bool FreeNameIn(HANDLE folder, const std::wstring& name, const std::wstring& shown) {
  const DWORD listed = ListedAttributesIn(folder, name);
  if (listed == INVALID_FILE_ATTRIBUTES) return true;  // free
  // As a file is expected, a real folder keeps the name and the result is false.
  return DeleteListedEntry(folder, name, listed, PathKind::kFile, __func__, shown, true);
}

bool RenameIntoFolder(HANDLE file, HANDLE folder, const std::wstring& name, bool replace) {
  const size_t bytes = name.size() * sizeof(wchar_t);
  // The name follows the structure in the same buffer: "a.txt" takes 10 bytes, plus 2 for a zero
  // that FileNameLength does not count.
  std::vector<BYTE> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) + bytes + sizeof(wchar_t), 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  // With the folder's handle as root, |name| is looked up in that folder, and no path is walked
  // again.
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<ULONG>(bytes);
  std::copy(name.begin(), name.end(), rename->FileName);
  IO_STATUS_BLOCK io = {};
  const NTSTATUS status =
      ::NtSetInformationFile(file, &io, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
  if (status < 0) {
    ::SetLastError(::RtlNtStatusToDosError(status));
    return false;
  }
  return true;
}

// |folder| must be open with FILE_LIST_DIRECTORY. Each call restarts and moves the handle's
// listing position, so it must not run in the middle of another listing on the same handle.
DWORD ListedAttributes(HANDLE folder, const std::wstring& name) { return ListedAttributesIn(folder, name); }

bool IsEntryItself(HANDLE folder, HANDLE entry, const std::wstring& name) {
  return IsEntryItselfIn(folder, entry, name);
}

}  // namespace zem::system
