/*
 * Thin wrappers over the Win32 registry calls that take care of byte counts, string termination
 * and key ownership. An opened key goes into the caller's scoped holder, which the write and read
 * helpers then use through its raw handle. Each result code is handed back unchanged, ready for
 * DescribeResult.
 */
#include "system/registry_util.h"

#include <cwchar>
#include <vector>

namespace zem::system {

LONG CreateOrOpenKey(HKEY root, const std::wstring& path, win::ScopedRegKey* key) {
  return ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite,
                           nullptr, key->Receive(), nullptr);
}

LONG OpenKey(HKEY root, const std::wstring& path, REGSAM access, win::ScopedRegKey* key) {
  return ::RegOpenKeyExW(root, path.empty() ? nullptr : path.c_str(), 0, access, key->Receive());
}

LONG WriteString(HKEY key, const wchar_t* name, const std::wstring& value) {
  // The registry counts bytes, not characters, and the NUL is included: "ab" is stored as (2 + 1)
  // * 2 = 6 bytes.
  DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
}

LONG WriteDword(HKEY key, const wchar_t* name, DWORD value) {
  return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LONG ReadString(HKEY key, const wchar_t* name, size_t capacity, std::wstring* value) {
  value->clear();
  // Without this return, capacity - 1 below would wrap around and index outside the buffer.
  if (capacity == 0) return ERROR_MORE_DATA;
  std::vector<wchar_t> buffer(capacity, L'\0');
  DWORD bytes = static_cast<DWORD>(capacity * sizeof(wchar_t));
  LONG result = ::RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                               nullptr, buffer.data(), &bytes);
  if (result != ERROR_SUCCESS) return result;
  buffer[capacity - 1] = L'\0';
  // Assigning from the pointer stops at the first NUL, so the unused rest of the buffer stays out
  // of |value|.
  value->assign(buffer.data());
  return ERROR_SUCCESS;
}

std::wstring DescribeResult(LONG result) {
  if (result == ERROR_SUCCESS) return L"ok";
  wchar_t code[32];
  std::swprintf(code, 32, L"error %ld", static_cast<long>(result));
  return code;
}

}  // namespace zem::system
