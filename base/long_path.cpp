#include "base/long_path.h"

#include <vector>

namespace zem {
namespace {

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool HasPrefix(const std::wstring& path) {
  // "\\?\", "\??\" and "\\.\" (with either slash where Windows takes one).
  return path.size() >= 4 && IsSlash(path[0]) && IsSlash(path[3]) &&
         ((IsSlash(path[1]) && (path[2] == L'?' || path[2] == L'.')) || (path[1] == L'?' && path[2] == L'?'));
}

bool IsDrivePath(const std::wstring& path) {
  return path.size() >= 3 && IsLetter(path[0]) && path[1] == L':' && IsSlash(path[2]);
}

bool IsUncPath(const std::wstring& path) {
  return path.size() >= 3 && IsSlash(path[0]) && IsSlash(path[1]) && !IsSlash(path[2]);
}

// The parts of |text| between separators, without empty ones.
std::vector<std::wstring> SplitParts(const std::wstring& text) {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (wchar_t c : text) {
    if (IsSlash(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

bool IsAbsoluteWindowsPath(const std::wstring& path) {
  return HasPrefix(path) || IsDrivePath(path) || IsUncPath(path);
}

std::wstring ExtendedLengthPath(const std::wstring& path) {
  if (path.size() < kLongPathFrom || HasPrefix(path)) return path;
  std::wstring root;  // the prefixed root, without a separator after it
  std::vector<std::wstring> parts;
  size_t kept = 0;    // parts that belong to the root (a share's server and name)
  if (IsDrivePath(path)) {
    root = std::wstring(L"\\\\?\\") + path[0] + L':';
    parts = SplitParts(path.substr(3));
  } else if (IsUncPath(path)) {
    root = L"\\\\?\\UNC";
    parts = SplitParts(path.substr(2));
    kept = parts.size() < 2 ? parts.size() : 2;
  } else {
    return path;  // relative: the caller's to make absolute
  }
  std::vector<std::wstring> out(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(kept));
  for (size_t i = kept; i < parts.size(); ++i) {
    const std::wstring& part = parts[i];
    if (part == L".") continue;
    if (part == L"..") {
      if (out.size() > kept) out.pop_back();
      continue;
    }
    out.push_back(part);
  }
  if (out.size() > kept) {
    std::wstring& last = out.back();
    while (!last.empty() && (last.back() == L'.' || last.back() == L' ')) last.pop_back();
    if (last.empty()) out.pop_back();
  }
  std::wstring result = root;
  for (const std::wstring& part : out) result += L"\\" + part;
  if (out.size() == kept) result += L"\\";  // the drive's (or share's) root itself
  return result;
}

}  // namespace zem
