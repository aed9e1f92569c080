// Platform-independent parts of file.h and file_system.h.
#include "base/file.h"
#include "base/file_system.h"

namespace zem {

File::~File() { Abandon(); }

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // Closes the file held so far, since overwriting handle_ would leak it; the test above keeps a
    // self-move from closing its own file.
    Abandon();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

bool IsEmptyFolder(const std::wstring& folder) {
  bool empty = true;
  const bool listed = EnumerateFolder(folder, [&](const std::wstring& name, bool) {
    if (name != L"." && name != L"..") empty = false;
  });
  // A folder that cannot be listed leaves |empty| true, so the listing result has to count too.
  return listed && empty;
}

bool ReadWholeFile(const std::wstring& path, std::string* out) {
  File file = File::OpenRead(path);
  uint64_t length = 0;
  if (!file.IsOpen() || !file.Length(&length)) return false;
  // Bounds the length before the cast below, which could drop high bits where size_t is 32 bits.
  if (length > static_cast<uint64_t>(SIZE_MAX / 2)) return false;
  out->resize(static_cast<size_t>(length));
  return file.Read(out->data(), out->size()) == out->size();
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  wchar_t last = folder.back();
  if (last == kPathSeparator || last == L'\\' || last == L'/') return folder + name;
  return folder + kPathSeparator + name;
}

bool CreateFolderTree(const std::wstring& path, std::vector<std::wstring>* created) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  auto create = [created](const std::wstring& folder) {
    if (CreateFolder(folder) && created) created->push_back(folder);
  };
  // Create each missing parent from the top down.
  for (size_t i = 1; i < path.size(); ++i) {
    wchar_t c = path[i];
    // For "C:\a\b" the separator after the colon is skipped, the next one yields "C:\a", and the
    // full path is left to the step after the loop.
    if ((c == L'\\' || c == L'/') && path[i - 1] != L':' && path[i - 1] != c) {
      std::wstring prefix = path.substr(0, i);
      if (!IsFolder(prefix)) create(prefix);
    }
  }
  wchar_t last = path.back();
  if (last != L'\\' && last != L'/') create(path);
  // Asks the disk again, so a folder somebody else made meanwhile is success too, though it is not
  // in |created|.
  return IsFolder(path);
}

}  // namespace zem
