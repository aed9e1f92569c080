/*
 * Gives each test a folder of its own and takes it away again, with helpers that read and write
 * whole files. A folder's path is built from a unique name below a parent, and creating the
 * directory is what claims it. The destructor hands the same path to the recursive removal, which
 * returns at once when nothing is there.
 */
#include "tests/win/common/scratch_folder.h"

#include <windows.h>

#include <atomic>

#include "base/win/scoped_resource.h"

namespace zem::test {

namespace {

std::wstring TempBase() {
  wchar_t temp[MAX_PATH + 1] = {};
  DWORD length = ::GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp, length);
}

}  // namespace

ScratchFolder::ScratchFolder(const std::wstring& name_hint) : ScratchFolder(name_hint, TempBase()) {}

std::wstring UniqueName(const std::wstring& hint) {
  static std::atomic<int> counter{0};
  LARGE_INTEGER clock = {};
  ::QueryPerformanceCounter(&clock);
  // Keeps the last ten decimal digits, so the name stays short: 123456789012 becomes 3456789012.
  const unsigned long long stamp = static_cast<unsigned long long>(clock.QuadPart) % 10000000000ull;
  return hint + L"_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(counter++) + L"_" +
         std::to_wstring(stamp);
}

ScratchFolder::ScratchFolder(const std::wstring& name_hint, const std::wstring& parent) {
  std::wstring base = parent;
  while (!base.empty() && base.back() == L'\\') base.pop_back();
  // A name that is taken belongs to someone else: choose again.
  for (int tries = 0; tries < 100; ++tries) {
    path_ = base + L"\\" + UniqueName(name_hint);
    // Only a taken name leads to another try. Any other error would meet the next name as well, so
    // it ends the loop just as success does.
    if (::CreateDirectoryW(path_.c_str(), nullptr) || ::GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

// Works depth first, since a directory can be removed only when empty. The read-only attribute is
// cleared first because it would make the deletion fail.
void RemoveTree(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::DeleteFileW(path.c_str());
    return;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // Remove the link itself, never what it points to.
    win::ScopedHandleOrInvalid link(::CreateFileW(path.c_str(), DELETE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING,
                                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                             nullptr));
    // This only marks the link; it disappears when |link| closes its handle on return.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (link.IsValid()) {
      ::SetFileInformationByHandle(link.Get(), FileDispositionInfo, &disposition, sizeof(disposition));
    }
    return;
  }
  WIN32_FIND_DATAW entry;
  win::ScopedFindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &entry));
  if (find.IsValid()) {
    do {
      std::wstring name = entry.cFileName;
      // Following these two would lead back into this folder or up into its parent.
      if (name == L"." || name == L"..") continue;
      RemoveTree(path + L"\\" + name);
    } while (::FindNextFileW(find.Get(), &entry));
  }
  // An open search handle keeps the directory in use, so it is closed before the removal.
  find.Reset();
  ::RemoveDirectoryW(path.c_str());
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  win::ScopedHandleOrInvalid file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  DWORD written = 0;
  // CREATE_ALWAYS has already emptied the file, so no bytes means nothing is left to write.
  return bytes.empty() ||
         (::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
          written == bytes.size());
}

bool ReadBytes(const std::wstring& path, std::string* bytes) {
  win::ScopedHandleOrInvalid file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  bytes->clear();
  // Longer files arrive in pieces: 150000 bytes come as 65536, 65536 and 18928, then a read of 0
  // ends the loop.
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(file.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes->append(buffer, got);
  return true;
}

std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  ReadBytes(path, &bytes);
  return bytes;
}

// True for folders as well as files.
bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace zem::test
