// Where the product's records live in the registry: the keys the records
// writer (reg_process), the links (shortcut) and the update's snapshot of
// both (install_snapshot) name, in one place.
#pragma once

namespace zem::system {

// HKLM (or HKCU): the uninstall entries; the product's is the subkey named
// after the product.
inline constexpr wchar_t kUninstallRoot[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// HKCU: the display names the shell keeps for programs.
inline constexpr wchar_t kMuiCacheKey[] = L"Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache";
// HKCU or HKLM: what starts with the system.
inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace zem::system
