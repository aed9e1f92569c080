// Helpers shared by the demo product's stand-in programs.
#pragma once

#include <windows.h>

#include <string>

#include "base/win/scoped_resource.h"

namespace zem::demo {

// The folder of the running module (no trailing backslash).
inline std::wstring ModuleFolder(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  DWORD got = ::GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring folder(path, got);
  size_t slash = folder.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

inline std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  DWORD got = ::GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, got);
}

// Appends |text| and a line break to |path| as UTF-8.
inline void AppendLine(const std::wstring& path, const std::wstring& text) {
  win::ScopedHandleOrInvalid file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return;
  std::wstring line = text + L"\r\n";
  int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string utf8(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], bytes, nullptr,
                          nullptr);
  }
  DWORD written = 0;
  ::WriteFile(file.Get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace zem::demo
