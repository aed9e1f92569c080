// IniFile: reads string values of one INI file through the Windows
// profile-string service; and the three readers of the product's
// build.ini ([build] Time, MainVersion, DisplayVersion).
#pragma once

#include <string>

namespace zem::system {

class IniFile {
 public:
  // Values longer than this minus one are cut.
  static constexpr size_t kBufferChars = 520;

  explicit IniFile(std::wstring path) : path_(std::move(path)) {}

  // The value, at most 519 characters; empty when the file, section or key
  // is missing.
  std::wstring ReadString(const wchar_t* section, const wchar_t* key) const;

 private:
  std::wstring path_;
};

std::wstring ReadBuildTime(const std::wstring& build_ini_path);       // "Time", 14 digits
std::wstring ReadMainVersion(const std::wstring& build_ini_path);     // "MainVersion"
std::wstring ReadDisplayVersion(const std::wstring& build_ini_path);  // "DisplayVersion"

}  // namespace zem::system
