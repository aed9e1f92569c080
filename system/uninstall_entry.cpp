/*
 * Pure calculations that turn a byte count, a date and a version string into uninstall entry
 * values, clamping numbers to what a DWORD can hold.
 */
#include "system/uninstall_entry.h"

#include <cwchar>

namespace zem::system {
namespace {

constexpr uint64_t kMaxDword = 0xFFFFFFFFull;

// The leading decimal digits of |text| from |*at| on, saturating; |*at| is
// moved past them.
DWORD LeadingNumber(const std::wstring& text, size_t* at) {
  uint64_t value = 0;
  while (*at < text.size() && text[*at] >= L'0' && text[*at] <= L'9') {
    value = value * 10 + static_cast<uint64_t>(text[*at] - L'0');
    // Clamping at every digit keeps the next value * 10 + 9 far below the 64-bit limit, however
    // long the number is.
    if (value > kMaxDword) value = kMaxDword;
    ++*at;
  }
  return static_cast<DWORD>(value);
}

}  // namespace

DWORD EstimatedSizeKiB(uint64_t bytes) {
  // 1025 bytes give 1 + 1 = 2. Adding 1023 before dividing could overflow for huge counts.
  const uint64_t kib = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
  return static_cast<DWORD>(kib > kMaxDword ? kMaxDword : kib);
}

std::wstring InstallDateText(const SYSTEMTIME& date) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%04u%02u%02u", static_cast<unsigned>(date.wYear), static_cast<unsigned>(date.wMonth),
                static_cast<unsigned>(date.wDay));
  return text;
}

VersionParts ParseVersionParts(const std::wstring& version) {
  VersionParts parts;
  size_t at = 0;
  parts.major = LeadingNumber(version, &at);
  // "7" gives 7 and 0; "v3.1" gives 0 and 0, as |at| still stands on the "v".
  if (at < version.size() && version[at] == L'.') {
    ++at;
    parts.minor = LeadingNumber(version, &at);
  }
  return parts;
}

}  // namespace zem::system
