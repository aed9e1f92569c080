// Win32 implementation of file.h and file_system.h.
#include <windows.h>

#include "base/file.h"
#include "base/file_system.h"
#include "base/long_path.h"
#include "base/win/scoped_resource.h"

namespace zem {
namespace {

HANDLE H(intptr_t value) { return reinterpret_cast<HANDLE>(value); }
// INVALID_HANDLE_VALUE becomes -1, so the open functions below can hand a failed CreateFileW
// result straight to File.
intptr_t V(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(handle);
}

// ReadFile and WriteFile take 32-bit counts.
constexpr size_t kMaxIo = 1u << 30;

}  // namespace

// Empty and absolute paths go straight to ExtendedLengthPath. A relative path comes back untouched
// unless its resolved form reaches kLongPathFrom, and also when resolving it fails.
std::wstring Win32FilePath(const std::wstring& path) {
  if (path.empty() || IsAbsoluteWindowsPath(path)) return ExtendedLengthPath(path);
  // A relative path: the call would resolve it against the current folder;
  // only when that makes it long is it resolved here, to carry the prefix.
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  // The sizing call counts the terminator, the filling call does not: a 10-character result gives
  // needed 11 and got 10. If got reaches needed, the result no longer fits, for instance because
  // the current folder changed in between.
  std::wstring full(needed, L'\0');
  const DWORD got = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return path;
  full.resize(got);
  return full.size() < kLongPathFrom ? path : ExtendedLengthPath(full);
}

// While this handle is open, others can open the file for reading only; the open itself fails if
// somebody already holds it for writing.
File File::OpenRead(const std::wstring& path) {
  HANDLE h = ::CreateFileW(Win32FilePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  return File(V(h));
}

// Any share value but kRead keeps every other open out until Close. On failure *existed is left as
// it was, so the caller must test the file first.
File File::Create(const std::wstring& path, Share share, bool* existed) {
  DWORD mode = share == Share::kRead ? FILE_SHARE_READ : 0;
  HANDLE h = ::CreateFileW(Win32FilePath(path).c_str(), GENERIC_WRITE, mode, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  // CREATE_ALWAYS succeeds with ERROR_ALREADY_EXISTS when it truncated.
  if (existed && h != INVALID_HANDLE_VALUE) *existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  return File(V(h));
}

// Empties an existing file as Create does, but read access lets the same handle read back what was
// written.
File File::CreateForUpdate(const std::wstring& path, Share share) {
  DWORD mode = share == Share::kRead ? FILE_SHARE_READ : 0;
  HANDLE h = ::CreateFileW(Win32FilePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, mode, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return File(V(h));
}

// Loops until size bytes are in, so a short count means end of file or an error, which the result
// does not tell apart. A 2.5 GiB request goes out as 1, 1 and 0.5 GiB.
size_t File::Read(void* buffer, size_t size) {
  if (!IsOpen()) return 0;
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    DWORD want = static_cast<DWORD>(size - done < kMaxIo ? size - done : kMaxIo);
    DWORD got = 0;
    if (!::ReadFile(H(handle_), p + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

// The handle is synchronous, so OVERLAPPED only carries the position. The call still moves the
// file pointer, and a following Read continues from there.
size_t File::ReadAt(uint64_t offset, void* buffer, size_t size) {
  if (!IsOpen()) return 0;
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    OVERLAPPED at = {};
    // The 64-bit position is split in two: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD want = static_cast<DWORD>(size - done < kMaxIo ? size - done : kMaxIo);
    DWORD got = 0;
    if (!::ReadFile(H(handle_), p + done, want, &got, &at) || got == 0) break;
    done += got;
  }
  return done;
}

// False can leave part of the data written. Size 0 on an open file succeeds without a system call.
bool File::WriteAll(const void* buffer, size_t size) {
  if (!IsOpen()) return false;
  const auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    DWORD want = static_cast<DWORD>(size < kMaxIo ? size : kMaxIo);
    DWORD wrote = 0;
    // A write of 0 bytes counts as failure; otherwise the loop would never end.
    if (!::WriteFile(H(handle_), p, want, &wrote, nullptr) || wrote == 0) return false;
    p += wrote;
    size -= wrote;
  }
  return true;
}

bool File::WriteAllAt(uint64_t offset, const void* buffer, size_t size) {
  if (!IsOpen()) return false;
  const auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD want = static_cast<DWORD>(size < kMaxIo ? size : kMaxIo);
    DWORD wrote = 0;
    if (!::WriteFile(H(handle_), p, want, &wrote, &at) || wrote == 0) return false;
    p += wrote;
    // The offset must advance together with p, or the next piece would overwrite this one.
    offset += wrote;
    size -= wrote;
  }
  return true;
}

// Sets the end of file without moving the file pointer; a length beyond the current end extends
// the file. It needs a handle with write access, so it fails after OpenRead.
bool File::Truncate(uint64_t length) {
  if (!IsOpen()) return false;
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFileInformationByHandle(H(handle_), FileEndOfFileInfo, &end, sizeof(end)) != FALSE;
}

bool File::Length(uint64_t* length) const {
  LARGE_INTEGER size;
  if (!IsOpen() || !::GetFileSizeEx(H(handle_), &size)) return false;
  *length = static_cast<uint64_t>(size.QuadPart);
  return true;
}

bool File::Close() {
  if (!IsOpen()) return true;
  BOOL ok = ::CloseHandle(H(handle_));
  // Cleared even when CloseHandle fails, so the handle is never closed twice; a second Close
  // returns true.
  handle_ = kInvalid;
  return ok != FALSE;
}

std::wstring NativePath(const std::wstring& catalog_path) { return catalog_path; }

bool CreateFolder(const std::wstring& path) {
  return ::CreateDirectoryW(Win32FilePath(path).c_str(), nullptr) != FALSE;
}

// Folders count too, and a path whose attributes cannot be read is reported as absent.
bool PathExists(const std::wstring& path) {
  return ::GetFileAttributesW(Win32FilePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// True only when the flag was there and has been removed; a missing path, a folder or a writable
// file gives false. Attributes 0x21 (read-only, archive) become 0x20.
bool ClearReadOnly(const std::wstring& path) {
  const std::wstring api_path = Win32FilePath(path);
  const DWORD attributes = ::GetFileAttributesW(api_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !(attributes & FILE_ATTRIBUTE_READONLY)) {
    return false;
  }
  return ::SetFileAttributesW(api_path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != FALSE;
}

bool IsFolder(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(Win32FilePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::wstring& path) { return ::DeleteFileW(Win32FilePath(path).c_str()) != FALSE; }

bool RemoveEmptyFolder(const std::wstring& path) {
  return ::RemoveDirectoryW(Win32FilePath(path).c_str()) != FALSE;
}

std::wstring TempFolder() {
  wchar_t buffer[MAX_PATH + 2];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH + 1) return std::wstring();
  // On success n excludes the terminator. Trailing backslashes are then dropped down to three
  // characters, so "C:\Temp\" becomes "C:\Temp" while the root "C:\" keeps its own.
  std::wstring path(buffer, n);
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

// The callback gets bare names, not full paths, and also sees "." and "..", which a recursive
// caller must skip. False means that the search could not start.
bool EnumerateFolder(const std::wstring& folder,
                     const std::function<void(const std::wstring&, bool)>& visit) {
  WIN32_FIND_DATAW data;
  win::ScopedFindHandle find(::FindFirstFileW(Win32FilePath(JoinPath(folder, L"*.*")).c_str(), &data));
  if (!find) return false;
  do {
    visit(data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (::FindNextFileW(find.Get(), &data));
  return true;
}

void SleepMilliseconds(unsigned milliseconds) { ::Sleep(milliseconds); }

}  // namespace zem
