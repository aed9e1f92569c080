// Scratch folders and whole-file helpers for the Win32 tests.
#pragma once

#include <string>

namespace zem::test {

// "<hint>_<process id>_<counter>_<clock>": a name no other test program
// chooses. Wine hands out the same few process IDs again and again (every
// test program that starts a prefix's server gets the first one), so a
// process ID and a counter alone name the same folder or key in one test
// program after another, where something an earlier one left running may
// still act on it.
std::wstring UniqueName(const std::wstring& hint);

// A new empty folder below the temporary folder, named by UniqueName (the
// hint may hold spaces) and made by this object (never one that stood
// there), removed with everything in it by destruction.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& name_hint = L"zem test");
  // The same below |parent| (which must exist) instead of the temporary
  // folder.
  ScratchFolder(const std::wstring& name_hint, const std::wstring& parent);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring Join(const std::wstring& relative) const { return path_ + L"\\" + relative; }

 private:
  std::wstring path_;
};

// Removes a file or a tree (read-only entries too) without following
// links: a link inside the tree is removed itself, never its target.
void RemoveTree(const std::wstring& path);
// Replaces |path| with |bytes|; false when it could not be written.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// The whole file; false when it cannot be opened (|bytes| then untouched).
// The file may be open elsewhere for reading or writing.
bool ReadBytes(const std::wstring& path, std::string* bytes);
// The whole file, empty when it cannot be opened.
std::string ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);

}  // namespace zem::test
