/*
 * Looks up INI values through the Windows profile-string call, keeping only the path between
 * calls; each build.ini reader makes a temporary IniFile for its single lookup.
 */
#include "system/ini_file.h"

#include <windows.h>

#include <vector>

namespace zem::system {

std::wstring IniFile::ReadString(const wchar_t* section, const wchar_t* key) const {
  // A null section or key would make the call return a list of names instead of one value, so both
  // are turned down first.
  if (path_.empty() || !section || !key) return std::wstring();
  std::vector<wchar_t> buffer(kBufferChars, L'\0');
  DWORD got = ::GetPrivateProfileStringW(section, key, L"", buffer.data(),
                                         static_cast<DWORD>(buffer.size()), path_.c_str());
  // The count leaves out the terminating null: a cut value gives 519 of 520, and this bound keeps
  // it inside the buffer.
  if (got >= buffer.size()) got = static_cast<DWORD>(buffer.size() - 1);
  return std::wstring(buffer.data(), got);
}

namespace {
constexpr wchar_t kBuildSection[] = L"build";
}  // namespace

std::wstring ReadBuildTime(const std::wstring& build_ini_path) {
  return IniFile(build_ini_path).ReadString(kBuildSection, L"Time");
}

std::wstring ReadMainVersion(const std::wstring& build_ini_path) {
  return IniFile(build_ini_path).ReadString(kBuildSection, L"MainVersion");
}

std::wstring ReadDisplayVersion(const std::wstring& build_ini_path) {
  return IniFile(build_ini_path).ReadString(kBuildSection, L"DisplayVersion");
}

}  // namespace zem::system
