/*
 * Fills one report from three independent sources: the shell's known folders, the 64-bit registry
 * view and the system directory calls. Each helper turns its own failure into an empty string, so
 * one unreadable value does not stop the others.
 */
#include "system/system_folder_report.h"

#include <windows.h>
#include <shlobj.h>

#include "base/win/scoped_com_memory.h"
#include "system/registry_util.h"

namespace zem::system {
namespace {

constexpr wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  win::ScopedCoMem<wchar_t> path;
  // The flag asks for the path without checking that the folder exists.
  if (FAILED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, path.Receive())) || !path) return std::wstring();
  return path.Get();
}

bool IsWow64() {
  BOOL wow64 = FALSE;
  // Both parts are needed: the call must succeed and must also have set the flag.
  return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

std::wstring ReadValue(HKEY key, const wchar_t* name) {
  std::wstring value;
  if (!key || ReadString(key, name, MAX_PATH, &value) != ERROR_SUCCESS) return std::wstring();
  return value;
}

std::wstring FolderFrom(UINT (WINAPI* read)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH] = {};
  const UINT got = read(buffer, MAX_PATH);
  // On success the count excludes the NUL; when the buffer is too small it is the size required,
  // so MAX_PATH or more means no usable text. Zero is failure, as for the WOW64 folder on 32-bit
  // Windows.
  if (got == 0 || got >= MAX_PATH) return std::wstring();
  return std::wstring(buffer, got);
}

}  // namespace

SystemFolderReport ReadSystemFolderReport() {
  SystemFolderReport report;
  report.wow64 = IsWow64();
  report.known_program_files = KnownFolder(FOLDERID_ProgramFiles);
  report.known_program_files_x86 = KnownFolder(FOLDERID_ProgramFilesX86);
  win::ScopedRegKey key;
  // Without KEY_WOW64_64KEY a 32-bit process would be redirected to the 32-bit view and read that
  // view's values.
  if (OpenKey(HKEY_LOCAL_MACHINE, kCurrentVersionKey, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
    report.program_w6432_dir = ReadValue(key.Get(), L"ProgramW6432Dir");
    report.program_files_dir_64 = ReadValue(key.Get(), L"ProgramFilesDir");
  }
  report.system_folder = FolderFrom(&::GetSystemDirectoryW);
  report.wow64_system_folder = FolderFrom(&::GetSystemWow64DirectoryW);
  return report;
}

}  // namespace zem::system
