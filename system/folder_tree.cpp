#include "system/folder_tree.h"

#include "workers/setup_messages.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"

namespace zem::system {
namespace {

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

// Junctions and symbolic links carry a name-surrogate tag. Only those are
// removed, through a handle on the link itself, so that the target is never
// reached; a link whose kind is not known stays.
bool RemoveLink(const std::wstring& path, const WIN32_FIND_DATAW& entry) {
  DWORD tag = entry.dwReserved0;
  if (!IsReparseTagNameSurrogate(tag)) {
    win::Trace("DeleteFolderTree", path + L": link of unknown kind left alone");
    return false;
  }
  win::ScopedHandleOrInvalid link(::CreateFileW(
      path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!link.IsValid()) return false;
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(link.Get(), FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != FALSE;
}

void ReportFolder(HWND window, const std::wstring& path, bool removed) {
  if (window && ::IsWindow(window)) {
    workers::PostSetupMsg(window, workers::kMsgFileRemoved, removed ? 1 : 0, path);
  }
}

void DeleteTree(const std::wstring& folder, HWND window, int profile_flag, const std::wstring& keep,
                const std::wstring& excluded) {
  const int32_t file_code = profile_flag ? workers::kMsgFileRemovedAlt : workers::kMsgFileRemoved;
  WIN32_FIND_DATAW entry = {};
  win::ScopedFindHandle find(::FindFirstFileW(Join(folder, L"*.*").c_str(), &entry));
  if (find.IsValid()) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      if (!folder.empty() && folder.back() == L'\\') path = folder + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (IsExcludedFolder(name, excluded)) continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
          ReportFolder(window, path, RemoveLink(path, entry));
          continue;
        }
        DeleteTree(path, window, profile_flag, keep, excluded);
        continue;
      }
      int32_t value = 2;
      if (name != keep) value = ::DeleteFileW(path.c_str()) ? 0 : 2;
      if (window && ::IsWindow(window)) workers::SendSetupMsg(window, file_code, value, name);
    } while (::FindNextFileW(find.Get(), &entry));
    find.Reset();
  }
  bool removed = ::RemoveDirectoryW(folder.c_str()) != FALSE;
  ReportFolder(window, folder, removed);
}

}  // namespace

bool IsExcludedFolder(const std::wstring& name, const std::wstring& excluded_folders) {
  if (excluded_folders.empty()) return false;
  if (excluded_folders.find(L";" + name + L";") != std::wstring::npos) return true;
  std::wstring leading = name + L";";
  return excluded_folders.compare(0, leading.size(), leading) == 0;
}

bool DeleteFolderTree(const std::wstring& folder, HWND notify_window, int profile_flag,
                      const std::wstring& keep_file_name, const std::wstring& excluded_folders) {
  if (folder.empty()) return false;
  win::Trace("DeleteFolderTree", folder);
  // A root that is itself a directory link is handled like a link met in
  // the walk: removed as a link, never entered. The root is looked up
  // without its trailing backslashes so that the entry found is the link's
  // own, not its target's.
  std::wstring root = folder;
  while (root.size() > 1 && (root.back() == L'\\' || root.back() == L'/') &&
         root[root.size() - 2] != L':') {
    root.pop_back();
  }
  WIN32_FIND_DATAW entry = {};
  const bool is_plain_name = root.find_first_of(L"*?") == std::wstring::npos;
  win::ScopedFindHandle find(is_plain_name ? ::FindFirstFileW(root.c_str(), &entry)
                                           : INVALID_HANDLE_VALUE);
  if (find.IsValid() && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
      (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    find.Reset();
    ReportFolder(notify_window, folder, RemoveLink(root, entry));
    return true;
  }
  find.Reset();
  DeleteTree(folder, notify_window, profile_flag, keep_file_name, excluded_folders);
  return true;
}

}  // namespace zem::system
