/*
 * Answers which processes run under a given file name by walking one Toolhelp snapshot, so the ids
 * describe that moment: a listed process may have ended by the time the caller uses its id.
 */
#include "tests/e2e/driver/process_list.h"

#include <tlhelp32.h>

#include "base/win/scoped_resource.h"

namespace zem::e2e {
namespace {

// The result says only whether a snapshot was taken. A walk that |visit| ends early by returning
// false still gives true.
template <typename Visit>
bool ForEachProcess(Visit visit) {
  // A failed snapshot is INVALID_HANDLE_VALUE, hence the file-handle owner.
  zem::win::ScopedHandleOrInvalid snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless dwSize is set first.
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
    if (!visit(entry)) break;
  }
  return true;
}

// The file name part of a path ("C:\x\Au_.exe" -> "Au_.exe").
const wchar_t* FileNamePart(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'\\' || *p == L'/') name = p + 1;
  }
  return name;
}

}  // namespace

std::vector<DWORD> FindProcessesByImage(const std::wstring& image_name, bool* ok) {
  std::vector<DWORD> ids;
  bool taken = ForEachProcess([&](const PROCESSENTRY32W& entry) {
    if (::lstrcmpiW(FileNamePart(entry.szExeFile), image_name.c_str()) == 0) ids.push_back(entry.th32ProcessID);
    return true;
  });
  if (ok) *ok = taken;
  return ids;
}

}  // namespace zem::e2e
