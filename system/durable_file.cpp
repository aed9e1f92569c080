#include "system/durable_file.h"

#include <windows.h>

#include <algorithm>

#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/nt_file.h"

namespace zem::system {
namespace {

// The folder of |path| held open without links; traced as refused when it
// cannot be.
bool OpenFolderOf(const char* function, const std::wstring& path, FileInFolder* file) {
  bool link = false;
  if (OpenFileFolder(path, file, &link)) return true;
  if (link) {
    win::Trace(function, path + L": a link stands on the path: not written");
  } else {
    win::TraceLastError(function, path + L": its folder cannot be opened");
  }
  return false;
}

// Deletes the open file |file| (the scratch this call made).
void DeleteOpenFile(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  static_cast<void>(::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)));
}

}  // namespace

bool WriteFileDurably(const std::wstring& path, const std::string& bytes) {
  FileInFolder target;
  if (!OpenFolderOf(__func__, path, &target)) return false;
  const std::wstring scratch_name = target.name + L".new";
  const std::wstring scratch = path + L".new";
  // The scratch is always a new file: whatever stands under its name (one
  // a cut-short write left, or a link someone put there in a folder others
  // can write) is removed, never written through, and a name taken again
  // in between fails the write.
  if (!FreeNameIn(target.folder.Get(), scratch_name, scratch)) {
    win::Trace(__func__, path + L": the scratch name is taken: not written");
    return false;
  }
  win::ScopedHandle file =
      CreateNewFileIn(target.folder.Get(), scratch_name, GENERIC_WRITE | DELETE, 0, FILE_WRITE_THROUGH);
  if (!file) {
    win::TraceLastError(__func__, scratch + L": cannot be created");
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(file.Get(), bytes.data() + done, piece, &written, nullptr) || written == 0) {
      win::TraceLastError(__func__, scratch + L": cannot be written");
      DeleteOpenFile(file.Get());
      return false;
    }
    done += written;
  }
  if (!::FlushFileBuffers(file.Get())) win::TraceLastError(__func__, scratch + L": not flushed");
  // By the folder's handle: the name the file takes is in the folder opened
  // above, whatever its path leads to now.
  if (!RenameIntoFolder(file.Get(), target.folder.Get(), target.name, true)) {
    win::TraceLastError(__func__, path + L": cannot be replaced");
    DeleteOpenFile(file.Get());
    return false;
  }
  if (!::FlushFileBuffers(file.Get())) win::TraceLastError(__func__, path + L": not flushed");
  return true;
}

bool ReadSmallFile(const std::wstring& path, size_t limit, std::string* bytes) {
  FileInFolder source;
  if (!OpenFileFolder(path, &source)) return false;
  win::ScopedHandle file = OpenFileToReadIn(source.folder.Get(), source.name);
  if (!file) return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!::GetFileInformationByHandle(file.Get(), &info) || info.nFileSizeHigh != 0 || info.nFileSizeLow > limit) {
    return false;
  }
  std::string text(info.nFileSizeLow, '\0');
  DWORD read = 0;
  if (!text.empty() && (!::ReadFile(file.Get(), &text[0], info.nFileSizeLow, &read, nullptr) || read != text.size())) {
    return false;
  }
  *bytes = std::move(text);
  return true;
}

}  // namespace zem::system
