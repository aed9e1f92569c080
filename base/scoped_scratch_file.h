// ScopedScratchFile: a scratch file discarded on every way out of a scope.
//
// Made right after the scratch file is created; when the scope ends (a
// return, a failure, an exception) it closes the File that writes it, if
// one was given, and discards the file (DiscardScratchFile), unless Keep()
// said the file stays (for a caller that cleans up itself, or after it was
// renamed into place). Discard() does it at once, where the order matters.
// Move-only; never throws.
#pragma once

#include <string>
#include <utility>

#include "base/file.h"
#include "base/file_system.h"

namespace zem {

class ScopedScratchFile {
 public:
  // |open|, when given, is the File that writes |path|: an open file cannot
  // be deleted on Windows, so it is closed first. It must outlive the guard
  // (declare the guard after it).
  explicit ScopedScratchFile(std::wstring path, File* open = nullptr) : path_(std::move(path)), open_(open) {}
  ~ScopedScratchFile() { Discard(); }

  ScopedScratchFile(ScopedScratchFile&& other) noexcept
      : path_(std::move(other.path_)), open_(std::exchange(other.open_, nullptr)),
        owned_(std::exchange(other.owned_, false)) {}
  ScopedScratchFile& operator=(ScopedScratchFile&&) = delete;
  ScopedScratchFile(const ScopedScratchFile&) = delete;
  ScopedScratchFile& operator=(const ScopedScratchFile&) = delete;

  const std::wstring& path() const { return path_; }

  // Closes the file and deletes it now; later calls do nothing.
  void Discard() {
    if (!owned_) return;
    owned_ = false;
    if (open_) open_->Abandon();
    DiscardScratchFile(path_);
  }

  // The file stays where it is; the File that writes it is left as it is.
  void Keep() { owned_ = false; }

 private:
  std::wstring path_;
  File* open_;
  bool owned_ = true;
};

}  // namespace zem
