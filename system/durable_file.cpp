#include "system/durable_file.h"

#include <windows.h>

#include <algorithm>

#include "base/win/scoped_resource.h"
#include "base/win/trace.h"

namespace zem::system {

bool WriteFileDurably(const std::wstring& path, const std::string& bytes) {
  const std::wstring scratch = path + L".new";
  {
    // The scratch is always a new file: whatever stands under its name (one
    // a cut-short write left, or a link someone put there in a folder others
    // can write) is removed, never written through, and a name taken again
    // in between fails the write.
    ::DeleteFileW(scratch.c_str());
    win::ScopedHandle file(::CreateFileW(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsValid()) {
      win::TraceLastError(__func__, scratch + L": cannot be created");
      return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
      DWORD written = 0;
      if (!::WriteFile(file.Get(), bytes.data() + done, piece, &written, nullptr) || written == 0) {
        win::TraceLastError(__func__, scratch + L": cannot be written");
        file.Reset();
        ::DeleteFileW(scratch.c_str());
        return false;
      }
      done += written;
    }
    if (!::FlushFileBuffers(file.Get())) win::TraceLastError(__func__, scratch + L": not flushed");
  }
  if (!::MoveFileExW(scratch.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    win::TraceLastError(__func__, path + L": cannot be replaced");
    ::DeleteFileW(scratch.c_str());
    return false;
  }
  return true;
}

bool ReadSmallFile(const std::wstring& path, size_t limit, std::string* bytes) {
  win::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.IsValid()) return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!::GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) || info.nFileSizeHigh != 0 ||
      info.nFileSizeLow > limit) {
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
