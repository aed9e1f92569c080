#include "system/linked_copy.h"

#include <windows.h>

#include <algorithm>

#include "base/path_compare.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"

namespace zem::system {
namespace {

std::wstring Canonical(std::wstring relative) {
  std::replace(relative.begin(), relative.end(), L'/', L'\\');
  while (!relative.empty() && relative.front() == L'\\') relative.erase(0, 1);
  return relative;
}

bool Skipped(const std::vector<std::wstring>& skip, const std::wstring& relative) {
  return std::any_of(skip.begin(), skip.end(), [&](const std::wstring& s) { return PathsEqual(s, relative); });
}

bool CopyLevel(const std::wstring& from, const std::wstring& to, const std::wstring& relative,
               const std::vector<std::wstring>& skip, LinkedCopyResult* result) {
  if (!::CreateDirectoryW(to.c_str(), nullptr)) {
    win::TraceLastError(__func__, to + L": cannot be created");
    return false;
  }
  WIN32_FIND_DATAW entry = {};
  win::ScopedFindHandle find(::FindFirstFileExW((from + L"\\*").c_str(), FindExInfoBasic, &entry,
                                                FindExSearchNameMatch, nullptr, 0));
  if (!find.IsValid()) {
    win::TraceLastError(__func__, from + L": cannot be listed");
    return false;
  }
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring source = from + L"\\" + name, target = to + L"\\" + name;
    const std::wstring sub = relative.empty() ? name : relative + L"\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      win::Trace(__func__, source + L": a link, left out");
      ++result->skipped;
      continue;
    }
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!CopyLevel(source, target, sub, skip, result)) return false;
      continue;
    }
    if (Skipped(skip, sub)) {
      ++result->skipped;
      continue;
    }
    if (::CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) {
      ++result->linked;
    } else if (::CopyFileW(source.c_str(), target.c_str(), TRUE)) {
      ++result->copied;
    } else {
      win::TraceLastError(__func__, source + L": neither linked nor copied");
      return false;
    }
  } while (::FindNextFileW(find.Get(), &entry));
  if (::GetLastError() != ERROR_NO_MORE_FILES) {
    win::TraceLastError(__func__, from + L": listing ended early");
    return false;
  }
  return true;
}

}  // namespace

LinkedCopyResult CopyFolderAsLinks(const std::wstring& from, const std::wstring& to,
                                   const std::vector<std::wstring>& skip) {
  std::vector<std::wstring> canonical;
  for (const std::wstring& entry : skip) canonical.push_back(Canonical(entry));
  LinkedCopyResult result;
  result.ok = CopyLevel(from, to, std::wstring(), canonical, &result);
  win::Trace(__func__, from + L" -> " + to + L": " + std::to_wstring(result.linked) + L" linked, " +
                           std::to_wstring(result.copied) + L" copied, " + std::to_wstring(result.skipped) +
                           L" left out" + (result.ok ? L"" : L"; failed"));
  return result;
}

}  // namespace zem::system
