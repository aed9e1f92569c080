// Small registry helpers shared by the probes, the registry records and the
// start-up entry. Keys are always created or opened with read and write
// access in the process's own registry view; values written are REG_SZ
// whose stored size counts the terminating NUL (and REG_DWORD where Windows
// reads a number). Results are Win32 error
// codes (ERROR_SUCCESS on success), so callers can trace them.
#pragma once

#include <windows.h>

#include <string>

#include "base/win/scoped_resource.h"

namespace zem::system {

inline constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;

// Creates (non-volatile) or opens |path| below |root|.
[[nodiscard]] LONG CreateOrOpenKey(HKEY root, const std::wstring& path, win::ScopedRegKey* key);
// Opens an existing key (|path| may be empty: |root| itself).
[[nodiscard]] LONG OpenKey(HKEY root, const std::wstring& path, REGSAM access, win::ScopedRegKey* key);

[[nodiscard]] LONG WriteString(HKEY key, const wchar_t* name, const std::wstring& value);
// A REG_DWORD value (the numbers Programs and Features reads).
[[nodiscard]] LONG WriteDword(HKEY key, const wchar_t* name, DWORD value);

// Reads a REG_SZ or REG_EXPAND_SZ value (not expanded) of at most
// |capacity| - 1 characters. A longer value fails with ERROR_MORE_DATA.
[[nodiscard]] LONG ReadString(HKEY key, const wchar_t* name, size_t capacity, std::wstring* value);

// "0x... (text)" for a trace line.
std::wstring DescribeResult(LONG result);

}  // namespace zem::system
