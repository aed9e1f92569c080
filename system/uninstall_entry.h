// The values of the uninstall entry that Windows' Programs and Features and
// inventory tools read, beside the product's own records (RegProcess writes
// them all in one go):
//   InstallLocation  REG_SZ     the install folder
//   EstimatedSize    REG_DWORD  the product's size in KB, from its catalog
//   InstallDate      REG_SZ     the local date of the install, yyyymmdd
//   NoModify         REG_DWORD  1 (the installer has no change mode)
//   NoRepair         REG_DWORD  1 (nor a repair mode)
//   VersionMajor     REG_DWORD  the first number of build.ini's DisplayVersion
//   VersionMinor     REG_DWORD  its second number
// Here: how each is computed, without the registry.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace zem::system {

// |bytes| in KB (1024 bytes), rounded up, at most 0xFFFFFFFF.
[[nodiscard]] DWORD EstimatedSizeKiB(uint64_t bytes);

// "yyyymmdd" of |date| ("20261217").
std::wstring InstallDateText(const SYSTEMTIME& date);

// The first two numbers of a dotted version ("3.12.0.7" -> 3, 12); a part
// that is missing or does not begin with a digit counts 0, digits past 32
// bits saturate.
struct VersionParts {
  DWORD major = 0;
  DWORD minor = 0;
};
VersionParts ParseVersionParts(const std::wstring& version);

}  // namespace zem::system
