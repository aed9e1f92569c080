// Small file-system helpers for the core tests: a scratch folder of the
// test's own, removed again at the end, and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "base/utf.h"

namespace zem::testing {

namespace fs = std::filesystem;

// A wide name as a path: UTF-16 on Windows, UTF-8 bytes elsewhere.
inline fs::path PathOf(const std::wstring& name) {
#ifdef _WIN32
  return fs::path(name);
#else
  return fs::path(WideToUtf8(name));
#endif
}

// Catalog-style relative path ("\a\b.txt") or plain name -> fs::path.
inline fs::path Rel(const std::wstring& relative) {
  fs::path out;
  std::wstring part;
  for (wchar_t c : relative + L"\\") {
    if (c == L'\\') {
      if (!part.empty()) out /= PathOf(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  return out;
}

inline std::wstring Wide(const fs::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  return Utf8ToWide(path.string());
#endif
}

class ScratchDir {
 public:
  ScratchDir() {
    std::random_device random;
    path_ = fs::temp_directory_path() /
            ("zem-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  std::wstring wide() const { return Wide(path_); }
  fs::path operator/(const std::wstring& relative) const { return path_ / Rel(relative); }

 private:
  fs::path path_;
};

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Deterministic bytes that compress moderately, like real binaries do.
inline std::string PatternBytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    out[i] = static_cast<char>((i % 64 < 48) ? "abcdefghijklmnop"[(state >> 16) & 15] : (state >> 24));
  }
  return out;
}

// x86 code-like bytes: many relative CALLs (E8 rel32) to a few targets,
// which the branch-conversion filter makes repetitive.
inline std::string CallHeavyCode(size_t size) {
  std::string out;
  uint32_t state = 7;
  while (out.size() + 8 <= size) {
    state = state * 1103515245u + 12345u;
    uint32_t target = 0x1000 + ((state >> 16) % 16) * 0x40;
    int32_t rel = static_cast<int32_t>(target - (out.size() + 5));
    out.push_back('\xE8');
    out.append(reinterpret_cast<const char*>(&rel), 4);
    out.append("\x8B\xC8\x90", 3);
  }
  out.resize(size, '\x90');
  return out;
}

}  // namespace zem::testing
