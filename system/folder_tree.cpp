#include "system/folder_tree.h"

#include <winternl.h>

#include <vector>

#include "protocol/win/setup_messages.h"
#include "base/path_compare.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/nt_file.h"

namespace zem::system {
namespace {

// The walk goes by handle, never by path: each folder is opened relative to
// the handle of the folder it was listed in, with
// FILE_FLAG_OPEN_REPARSE_POINT (a link is opened as itself where the
// system can) and without FILE_SHARE_DELETE (while the walk is inside a
// folder, no one can rename it away or put a link in its place), and is
// listed and checked through that handle. Each entry is deleted through a
// handle opened the same way (FileDispositionInfo). An entry is entered or
// deleted only when the object opened is the one that was listed (same
// file ID on the same volume) and is no link; where the system opens a
// link's target instead of the link (Wine), a link swapped in after the
// listing shows up as another object and is left alone.

constexpr ACCESS_MASK kFolderAccess = DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kEntryAccess = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// One entry as the listing of its folder showed it.
struct Listed {
  std::wstring name;
  DWORD attributes = 0;
  DWORD reparse_tag = 0;  // for reparse points, where the listing gives it
  LARGE_INTEGER file_id = {};
};

// Opens |name| relative to the folder |parent| (or, without a parent, the
// full path |name|) as itself: a link is not followed where the system
// honours FILE_OPEN_REPARSE_POINT.
win::ScopedHandle OpenRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share) {
  NtFileRequest request;
  request.parent = parent;
  request.name = parent ? name : L"\\??\\" + name;
  request.access = access;
  request.share = share;
  request.disposition = FILE_OPEN;
  request.options = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;
  HANDLE handle = nullptr;
  static_cast<void>(NtCreateFileByName(request, &handle));  // a failure leaves it null
  return win::ScopedHandle(handle);
}

// The attributes, reparse tag and identity of an open object.
struct Identity {
  DWORD attributes = 0;
  DWORD reparse_tag = 0;
  DWORD volume = 0;
  ULONGLONG file_id = 0;
};

bool IdentityOf(HANDLE handle, Identity* identity) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  identity->attributes = info.dwFileAttributes;
  identity->volume = info.dwVolumeSerialNumber;
  identity->file_id = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity->reparse_tag = 0;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag))) {
      identity->reparse_tag = tag.ReparseTag;
    }
  }
  return true;
}

// The entries of the open folder |folder|, "." and ".." left out. False
// when it cannot be listed.
bool ListFolder(HANDLE folder, std::vector<Listed>* entries) {
  alignas(8) BYTE buffer[16384];
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(folder, kind, buffer, sizeof(buffer))) {
      return ::GetLastError() == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    const BYTE* at = buffer;
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        Listed listed;
        listed.name = std::move(name);
        listed.attributes = entry->FileAttributes;
        // For a reparse point the listing gives its tag in place of the
        // extended attributes' size.
        if (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) listed.reparse_tag = entry->EaSize;
        listed.file_id = entry->FileId;
        entries->push_back(std::move(listed));
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

bool MarkForDeletion(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != FALSE;
}

// Whether the object opened is the one the listing showed: the same file
// ID (where the listing has one), and a link exactly when the listing says
// so.
bool IsTheListedObject(const Listed& listed, const Identity& opened) {
  const bool listed_link = (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool opened_link = (opened.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (listed_link != opened_link) return false;
  if (listed.file_id.QuadPart != 0 && static_cast<ULONGLONG>(listed.file_id.QuadPart) != opened.file_id) {
    return false;
  }
  return true;
}

// Removes the link |listed| in |parent| as a link: only a junction or a
// symbolic link (a name-surrogate tag, read on the handle), opened as
// itself. What it points to is never reached.
bool RemoveLink(HANDLE parent, const Listed& listed, const std::wstring& path) {
  win::ScopedHandle link = OpenRelative(parent, listed.name, kEntryAccess, kFolderShare | FILE_SHARE_DELETE);
  Identity opened;
  if (!link || !IdentityOf(link.Get(), &opened) || !IsTheListedObject(listed, opened) ||
      !IsReparseTagNameSurrogate(opened.reparse_tag)) {
    win::Trace(__func__, path + L": link of unknown kind left alone");
    return false;
  }
  return MarkForDeletion(link.Get());
}

void ReportFolder(HWND window, const std::wstring& path, bool removed) {
  if (window && ::IsWindow(window)) {
    // Progress only: a report lost to a full queue is not tried again.
    static_cast<void>(protocol::PostSetupMsg(window, protocol::kMsgFileRemoved, removed ? 1 : 0, path));
  }
}

std::wstring ChildPath(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L"\\" + name;
}

struct Walk {
  HWND window;
  int32_t file_code;
  const FolderTreeRemoval& removal;
  FolderTreeResult* result;

  // A folder (or a link to one) reported as removed or left.
  void Folder(const std::wstring& path, bool removed) const {
    ReportFolder(window, path, removed);
    ++(removed ? result->folders_removed : result->entries_left);
  }
};

// Deletes what the open folder |folder| (at |path|) holds, then the folder
// itself, and reports it; |folder| is closed on return. True when the
// folder is gone.
bool DeleteTree(win::ScopedHandle folder, const std::wstring& path, const Walk& walk) {
  std::vector<Listed> entries;
  ListFolder(folder.Get(), &entries);
  for (const Listed& entry : entries) {
    const std::wstring child = ChildPath(path, entry.name);
    const bool is_folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (is_folder && IsExcludedFolder(entry.name, walk.removal.excluded_folders)) {
      ++walk.result->entries_left;
      continue;
    }
    if (walk.removal.on_entry) walk.removal.on_entry(child);
    if (is_folder && (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      walk.Folder(child, RemoveLink(folder.Get(), entry, child));
      continue;
    }
    if (is_folder) {
      win::ScopedHandle sub = OpenRelative(folder.Get(), entry.name, kFolderAccess, kFolderShare);
      Identity opened;
      if (!sub || !IdentityOf(sub.Get(), &opened) || !IsTheListedObject(entry, opened) ||
          !(opened.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Gone, or no longer the folder that was listed (swapped for a link
        // or another folder meanwhile): never entered.
        win::Trace(__func__, child + L": changed since it was listed; left alone");
        walk.Folder(child, false);
        continue;
      }
      DeleteTree(std::move(sub), child, walk);
      continue;
    }
    int32_t value = 2;
    if (entry.name != walk.removal.keep_file_name) {
      win::ScopedHandle file =
          OpenRelative(folder.Get(), entry.name, kEntryAccess, kFolderShare | FILE_SHARE_DELETE);
      Identity opened;
      if (file && IdentityOf(file.Get(), &opened) && IsTheListedObject(entry, opened) &&
          !(opened.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(opened.attributes & FILE_ATTRIBUTE_READONLY) &&
          MarkForDeletion(file.Get())) {
        value = 0;
      }
    }
    ++(value == 0 ? walk.result->files_removed : walk.result->entries_left);
    if (walk.window && ::IsWindow(walk.window)) {
      protocol::SendSetupMsg(walk.window, walk.file_code, value, entry.name);
    }
  }
  // Empty now, unless something stayed: the folder goes when its handle
  // closes.
  const bool removed = MarkForDeletion(folder.Get());
  folder.Reset();
  walk.Folder(path, removed);
  return removed;
}

}  // namespace

bool IsExcludedFolder(const std::wstring& name, const std::wstring& excluded_folders) {
  if (excluded_folders.empty()) return false;
  if (excluded_folders.find(L";" + name + L";") != std::wstring::npos) return true;
  std::wstring leading = name + L";";
  return excluded_folders.compare(0, leading.size(), leading) == 0;
}

FolderTreeResult DeleteFolderTree(const FolderTreeRemoval& removal) {
  FolderTreeResult result;
  const std::wstring& folder = removal.folder;
  const HWND notify_window = removal.notify_window;
  if (folder.empty()) return result;
  result.walked = true;
  win::Trace(__func__, folder);
  const Walk walk = {notify_window, removal.profile ? protocol::kMsgFileRemovedAlt : protocol::kMsgFileRemoved,
                     removal, &result};
  // The root is looked up in its parent like any entry of the walk (without
  // its trailing backslashes, so that the entry found is a link's own, not
  // its target's): a root that is itself a directory link is removed as a
  // link, never entered.
  std::wstring root = folder;
  while (root.size() > 1 && (root.back() == L'\\' || root.back() == L'/') &&
         root[root.size() - 2] != L':') {
    root.pop_back();
  }
  if (root.find_first_of(L"*?") != std::wstring::npos) return result;
  const size_t slash = root.find_last_of(L"\\/");
  const bool has_parent = slash != std::wstring::npos && slash + 1 < root.size() &&
                          root.back() != L':' && !(slash == 2 && root[1] == L':' && root.size() == 3);
  if (!has_parent) {
    // A drive root or a bare name: opened directly, checked on the handle.
    win::ScopedHandle handle = OpenRelative(nullptr, root, kFolderAccess, kFolderShare);
    Identity opened;
    if (!handle || !IdentityOf(handle.Get(), &opened) || (opened.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !(opened.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      walk.Folder(folder, false);
      return result;
    }
    result.root_removed = DeleteTree(std::move(handle), folder, walk);
    return result;
  }
  const std::wstring parent_path = root.substr(0, slash == 2 && root[1] == L':' ? 3 : slash);
  const std::wstring name = root.substr(slash + 1);
  // The folder above is reached from the drive's root, one folder at a
  // time: a link anywhere above the tree (a profile's parent made a
  // junction to another user's folder) ends the removal.
  bool link_above = false;
  win::ScopedHandle parent = OpenFolderWithoutLinks(parent_path, FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &link_above);
  if (link_above) win::Trace(__func__, folder + L": a link lies above it; left alone");
  result.link_above = link_above;
  std::vector<Listed> entries;
  if (!parent || !ListFolder(parent.Get(), &entries)) {
    walk.Folder(folder, false);
    return result;
  }
  const Listed* listed = nullptr;
  for (const Listed& entry : entries) {
    if (PathsEqual(entry.name, name)) {
      listed = &entry;
      break;
    }
  }
  if (!listed || !(listed->attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    walk.Folder(folder, false);
    return result;
  }
  if (listed->attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    result.root_removed = RemoveLink(parent.Get(), *listed, folder);
    walk.Folder(folder, result.root_removed);
    return result;
  }
  win::ScopedHandle handle = OpenRelative(parent.Get(), listed->name, kFolderAccess, kFolderShare);
  Identity opened;
  if (!handle || !IdentityOf(handle.Get(), &opened) || !IsTheListedObject(*listed, opened) ||
      !(opened.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    win::Trace(__func__, folder + L": changed since it was listed; left alone");
    walk.Folder(folder, false);
    return result;
  }
  parent.Reset();
  result.root_removed = DeleteTree(std::move(handle), folder, walk);
  return result;
}

}  // namespace zem::system
