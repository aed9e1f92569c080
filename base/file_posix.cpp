// POSIX implementation of file.h and file_system.h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/file.h"
#include "base/file_system.h"
#include "base/utf.h"

namespace zem {
namespace {

std::string Narrow(const std::wstring& path) { return WideToUtf8(path); }

}  // namespace

File File::OpenRead(const std::wstring& path) {
  int fd = ::open(Narrow(path).c_str(), O_RDONLY | O_CLOEXEC);
  return File(fd < 0 ? kInvalid : fd);
}

File File::Create(const std::wstring& path, Share share, bool* existed) {
  // POSIX has no share modes; an exclusive open is a plain open here.
  (void)share;
  const std::string name = Narrow(path);
  // O_EXCL makes the existence test and the creation one atomic step: success proves that this
  // call made the file, and EEXIST that something of that name was there.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  bool was_there = false;
  if (fd < 0 && errno == EEXIST) {
    was_there = true;
    // O_CREAT stays in the second open, so a file deleted between the two calls is made anew
    // instead of failing; |was_there| is still true then.
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  // After a failed open |*existed| keeps whatever the caller put there.
  if (existed && fd >= 0) *existed = was_there;
  return File(fd < 0 ? kInvalid : fd);
}

File File::CreateForUpdate(const std::wstring& path, Share share) {
  (void)share;
  int fd = ::open(Narrow(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return File(fd < 0 ? kInvalid : fd);
}

size_t File::Read(void* buffer, size_t size) {
  if (!IsOpen()) return 0;
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(static_cast<int>(handle_), p + done, size - done);
    // A signal came before any byte was moved; |done| is unchanged, so the same request is simply
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t File::ReadAt(uint64_t offset, void* buffer, size_t size) {
  if (!IsOpen()) return 0;
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    // pread takes its own offset and leaves the descriptor's position alone, which is what lets
    // several threads read through one File. After a partial read of 100 bytes the next call
    // starts at offset + 100.
    ssize_t n = ::pread(static_cast<int>(handle_), p + done, size - done,
                        static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool File::WriteAll(const void* buffer, size_t size) {
  if (!IsOpen()) return false;
  const auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    ssize_t n = ::write(static_cast<int>(handle_), p, size);
    if (n < 0 && errno == EINTR) continue;
    // A zero return counts as failure as well; looping on it might never end, as |size| would not
    // shrink.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool File::WriteAllAt(uint64_t offset, const void* buffer, size_t size) {
  if (!IsOpen()) return false;
  const auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    // A partial write moves the pointer, |offset| and |size| by the same count, so the next round
    // continues exactly where this one stopped.
    ssize_t n = ::pwrite(static_cast<int>(handle_), p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool File::Truncate(uint64_t length) {
  return IsOpen() && ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(length)) == 0;
}

bool File::Length(uint64_t* length) const {
  struct stat st;
  if (!IsOpen() || ::fstat(static_cast<int>(handle_), &st) != 0) return false;
  *length = static_cast<uint64_t>(st.st_size);
  return true;
}

bool File::Close() {
  // Closing a File that is not open succeeds, so the destructor can run after an explicit Close or
  // a move.
  if (!IsOpen()) return true;
  int rc = ::close(static_cast<int>(handle_));
  // Cleared even when close failed: the descriptor number may already belong to another open file,
  // which a second close would hit.
  handle_ = kInvalid;
  return rc == 0;
}

std::wstring NativePath(const std::wstring& catalog_path) {
  std::wstring out = catalog_path;
  for (auto& c : out) {
    if (c == L'\\') c = L'/';
  }
  return out;
}

bool CreateFolder(const std::wstring& path) {
  return ::mkdir(Narrow(path).c_str(), 0755) == 0;
}

bool PathExists(const std::wstring& path) {
  struct stat st;
  return ::stat(Narrow(path).c_str(), &st) == 0;
}

bool ClearReadOnly(const std::wstring& path) {
  struct stat info;
  const std::string name = Narrow(path);
  // lstat looks at a link itself, which is no regular file, so a link returns false here and
  // chmod, which follows links, is not reached for it. For a file of mode 0444 the chmod below
  // sets 0644.
  if (::lstat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR)) return false;
  return ::chmod(name.c_str(), info.st_mode | S_IWUSR) == 0;
}

bool IsFolder(const std::wstring& path) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder.
  return ::stat(Narrow(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::wstring& path) { return ::unlink(Narrow(path).c_str()) == 0; }

bool RemoveEmptyFolder(const std::wstring& path) { return ::rmdir(Narrow(path).c_str()) == 0; }

std::wstring TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp. The loop below stops at one character, so
  // a plain "/" survives.
  std::string path = (dir && *dir) ? dir : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return Utf8ToWide(path);
}

bool EnumerateFolder(const std::wstring& folder,
                     const std::function<void(const std::wstring&, bool)>& visit) {
  std::string narrow = Narrow(folder);
  DIR* dir = ::opendir(narrow.c_str());
  if (!dir) return false;
  while (dirent* entry = ::readdir(dir)) {
    // Copied because the entry's storage may be overwritten by the next readdir.
    std::string name = entry->d_name;
    bool is_folder = entry->d_type == DT_DIR;
    // Some file systems do not fill in the type, and a link's own type says nothing of its target.
    // stat settles both; a dangling link fails it and is reported as not a folder.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st;
      std::string full = narrow + "/" + name;
      is_folder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    visit(Utf8ToWide(name), is_folder);
  }
  ::closedir(dir);
  return true;
}

void SleepMilliseconds(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zem
