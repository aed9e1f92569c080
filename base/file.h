// File access shared by the package reader and writer.
//
// File is the one owner of an open file (a descriptor on POSIX, a HANDLE on
// Windows). It is move-only; its empty value is "not open". Paths are wide
// strings in the platform's own form (see file_system.h for catalog paths).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zem {

class File {
 public:
  enum class Share {
    kExclusive,  // nobody else may open the file meanwhile
    kRead,       // others may read it meanwhile
  };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file for reading; others may read it too.
  static File OpenRead(const std::wstring& path);
  // Creates the file, or truncates it when it exists, for writing. When
  // |existed| is given it says, after a successful open, whether the file
  // was there already (no separate lookup needed).
  static File Create(const std::wstring& path, Share share, bool* existed = nullptr);
  // The same, open for reading as well as writing (ReadAt sees what was
  // written through this File). With Share::kRead others may read it.
  static File CreateForUpdate(const std::wstring& path, Share share);

  [[nodiscard]] bool IsOpen() const { return handle_ != kInvalid; }

  // Reads up to |size| bytes, looping until |size| bytes are read or the
  // file ends. Returns the count read; a count below |size| means end of
  // file or a read error (the caller treats both as a short read).
  size_t Read(void* buffer, size_t size);

  // Reads up to |size| bytes at |offset|; the count read, as for Read.
  // The positional calls (ReadAt, WriteAllAt) may leave the current
  // position anywhere on Windows: do not mix them with Read/WriteAll on one
  // File. Several threads may use them at once on one File.
  size_t ReadAt(uint64_t offset, void* buffer, size_t size);

  // Writes the whole buffer at the current position. False on any failure.
  [[nodiscard]] bool WriteAll(const void* buffer, size_t size);

  // Writes the whole buffer at |offset|. Threads that write at once must
  // write ranges that do not overlap; a reader of a range must wait until
  // its writer has returned.
  [[nodiscard]] bool WriteAllAt(uint64_t offset, const void* buffer, size_t size);

  // Cuts the file (or extends it with zeros) to |length| bytes.
  [[nodiscard]] bool Truncate(uint64_t length);

  // The file's 64-bit length.
  [[nodiscard]] bool Length(uint64_t* length) const;

  // Closes the file; false when flushing or closing failed.
  [[nodiscard]] bool Close();
  // Closes a file whose contents no longer matter (it is about to be
  // deleted, or a failure has already been reported).
  void Abandon() { static_cast<void>(Close()); }

 private:
  static constexpr intptr_t kInvalid = -1;
  explicit File(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = kInvalid;
};

// Reads a whole file into |out|. False when it cannot be opened or read.
[[nodiscard]] bool ReadWholeFile(const std::wstring& path, std::string* out);

}  // namespace zem
