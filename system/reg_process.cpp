/*
 * Writes, reads back and deletes the product's registry records. A RegProcess carries the install
 * folder, the build.ini path, the size and the link scope into the two writers, so SetProductBytes
 * and SetLinkScope must be called before WriteUninstallRegistry to have an effect. The readers and
 * DeleteRegistry are static and rely on the registry alone: the UninstallString value leads them
 * back to the installed folder. Each write goes through a helper that traces its result and turns
 * it into a bool.
 */
#include "system/reg_process.h"

#include <windows.h>

#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "config/win/ui_strings.h"
#include "system/environment.h"
#include "system/ini_file.h"
#include "system/product_names.h"
#include "system/registry_locations.h"
#include "system/registry_util.h"
#include "system/uninstall_entry.h"

#ifndef ZEM_PRODUCT_URL
#define ZEM_PRODUCT_URL "https://www.example.com/nubiset/"
#endif
#ifndef ZEM_PUBLISHER
#define ZEM_PUBLISHER "Halvern"
#endif

namespace zem::system {
namespace {


std::wstring UninstallKeyPath() { return std::wstring(kUninstallRoot) + L"\\" + kProductShortName; }
std::wstring DefaultIconKeyPath() { return std::wstring(kProductShortName) + L"\\DefaultIcon"; }
std::wstring OpenCommandKeyPath() { return std::wstring(kProductShortName) + L"\\shell\\open\\command"; }

// True when written.
[[nodiscard]] bool WriteTraced(const char* function, HKEY key, const wchar_t* name, const std::wstring& value) {
  LONG result = WriteString(key, name, value);
  // A null or empty name addresses the key's default value, which the trace shows as "(default)".
  win::Trace(function, std::wstring(name && *name ? name : L"(default)") + L" = " + value + L": " +
                           DescribeResult(result));
  return result == ERROR_SUCCESS;
}

[[nodiscard]] bool WriteDwordTraced(const char* function, HKEY key, const wchar_t* name, DWORD value) {
  LONG result = WriteDword(key, name, value);
  win::Trace(function, std::wstring(name) + L" = " + std::to_wstring(value) + L" (DWORD): " + DescribeResult(result));
  return result == ERROR_SUCCESS;
}

[[nodiscard]] bool CreateTraced(const char* function, HKEY root, const std::wstring& path, win::ScopedRegKey* key) {
  LONG result = CreateOrOpenKey(root, path, key);
  win::Trace(function, L"key " + path + L": " + DescribeResult(result));
  return result == ERROR_SUCCESS;
}

std::wstring FolderPart(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

// The empty wide literal in front makes the compiler join both into one wide string, so the macro
// can be defined as a plain narrow literal.
const wchar_t* ProductUrl() { return L"" ZEM_PRODUCT_URL; }

RegProcess::RegProcess(const wchar_t* install_folder, const wchar_t* build_ini_path)
    : install_folder_(install_folder ? install_folder : L""),
      build_ini_path_(build_ini_path ? build_ini_path : L"") {}

bool RegProcess::WriteUninstallRegistry() {
  const char* kFn = "RegProcess::WriteUninstallRegistry";
  win::ScopedRegKey key;
  if (!CreateTraced(kFn, HKEY_LOCAL_MACHINE, UninstallKeyPath(), &key)) return false;
  bool ok = true;
  const std::wstring& folder = install_folder_;
  // The call stands to the left of && ok, here and below, so that it is made even after an earlier
  // write failed. With ok first, the first failure would skip the remaining values.
  ok = WriteTraced(kFn, key.Get(), L"BuildTime", ReadBuildTime(build_ini_path_)) && ok;
  ok = WriteTraced(kFn, key.Get(), L"DisplayIcon", folder + L"\\" + kProductIconPath) && ok;
  ok = WriteTraced(kFn, key.Get(), L"DisplayName", config::LoadUiString(config::kUiProductDisplayName)) && ok;
  ok = WriteTraced(kFn, key.Get(), L"MainVersion", ReadMainVersion(build_ini_path_)) && ok;
  ok = WriteTraced(kFn, key.Get(), L"DisplayVersion", ReadDisplayVersion(build_ini_path_)) && ok;
  ok = WriteTraced(kFn, key.Get(), L"Installer Language", L"2052") && ok;
  ok = WriteTraced(kFn, key.Get(), L"Publisher", L"" ZEM_PUBLISHER) && ok;
  // The quotes keep a folder with spaces, such as "C:\Program Files\ZEM", in one piece when the
  // value is run as a command line. UnquoteCommandPath takes them off again when the path is read
  // back.
  const std::wstring uninstaller = QuoteCommandLineArgument(folder + L"\\" + kUninstallerExeName);
  ok = WriteTraced(kFn, key.Get(), L"UninstallString", uninstaller) && ok;
  // The switch goes after the closing quote; inside the quotes it would become part of the
  // program's path.
  ok = WriteTraced(kFn, key.Get(), L"QuietUninstallString", uninstaller + L" " + kUninstallerSilentSwitch) && ok;
  ok = WriteTraced(kFn, key.Get(), L"URLInfoAbout", ProductUrl()) && ok;
  // What Programs and Features and inventory tools read.
  ok = WriteTraced(kFn, key.Get(), L"InstallLocation", folder) && ok;
  ok = WriteDwordTraced(kFn, key.Get(), L"EstimatedSize", EstimatedSizeKiB(product_bytes_)) && ok;
  SYSTEMTIME today = {};
  ::GetLocalTime(&today);
  ok = WriteTraced(kFn, key.Get(), L"InstallDate", InstallDateText(today)) && ok;
  ok = WriteDwordTraced(kFn, key.Get(), L"NoModify", 1) && ok;
  ok = WriteDwordTraced(kFn, key.Get(), L"NoRepair", 1) && ok;
  // Parsed from the same text that was written as DisplayVersion, so the numeric and the displayed
  // version agree.
  const VersionParts version = ParseVersionParts(ReadDisplayVersion(build_ini_path_));
  ok = WriteDwordTraced(kFn, key.Get(), L"VersionMajor", version.major) && ok;
  ok = WriteDwordTraced(kFn, key.Get(), L"VersionMinor", version.minor) && ok;
  // Where the links and the start-up value go, for the removal.
  ok = WriteTraced(kFn, key.Get(), kLinkScopeValueName, LinkScopeText(link_scope_)) && ok;
  return ok;
}

bool RegProcess::WriteCorvaneRegistry() {
  const char* kFn = "RegProcess::WriteCorvaneRegistry";
  const std::wstring handler = install_folder_ + L"\\" + kUrlHandlerExeName;
  win::ScopedRegKey key;
  if (!CreateTraced(kFn, HKEY_CLASSES_ROOT, kProductShortName, &key)) return false;
  bool ok = true;
  ok = WriteTraced(kFn, key.Get(), nullptr, L"CorvaneProtocol") && ok;
  // The shell recognizes a URL scheme by the presence of a value with this name, so the name must
  // stay exactly as it is.
  ok = WriteTraced(kFn, key.Get(), L"URL Protocol", handler) && ok;
  ok = SetAutoUploadLog() && ok;

  key.Reset();
  if (!CreateTraced(kFn, HKEY_CLASSES_ROOT, DefaultIconKeyPath(), &key)) return false;
  // The number after the comma is a zero-based icon index, so 1 picks the second icon in the
  // handler's file.
  ok = WriteTraced(kFn, key.Get(), nullptr, handler + L",1") && ok;

  key.Reset();
  if (!CreateTraced(kFn, HKEY_CLASSES_ROOT, OpenCommandKeyPath(), &key)) return false;
  // The shell puts the opened URL in place of %1; the quotes around it keep a URL with spaces in
  // one argument.
  ok = WriteTraced(kFn, key.Get(), nullptr, QuoteCommandLineArgument(handler) + L" \"%1\"") && ok;

  key.Reset();
  if (!CreateTraced(kFn, HKEY_CURRENT_USER, kMuiCacheKey, &key)) return false;
  std::wstring client = install_folder_ + L"\\" + ClientExeName();
  // The value's name is the client's full path. DeleteRegistry has to build the same string to
  // find it, so a change to the name here needs the same change there.
  ok = WriteTraced(kFn, key.Get(), client.c_str(), config::LoadUiString(config::kUiProductDisplayName)) && ok;
  return ok;
}

// Creates or opens the class key itself, so it needs no earlier WriteCorvaneRegistry and no
// object.
bool RegProcess::SetAutoUploadLog() {
  const char* kFn = "RegProcess::SetAutoUploadLog";
  win::ScopedRegKey key;
  if (!CreateTraced(kFn, HKEY_CLASSES_ROOT, kProductShortName, &key)) return false;
  return WriteTraced(kFn, key.Get(), L"AutoUploadLog", L"1");
}

bool RegProcess::DeleteRegistry() {
  const char* kFn = "RegProcess::DeleteRegistry";
  // A record that is not there counts as removed.
  auto gone = [](LONG result) { return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND; };
  bool all_gone = true;
  // Must be read before the uninstall key is deleted below. Afterwards UninstallString is gone,
  // and the MUICache value could no longer be named.
  std::wstring uninstaller = GetUninstallerPathFromReg();
  // Deleting a tree needs DELETE on top of read and write access.
  constexpr REGSAM kTreeAccess = kReadWrite | DELETE;
  {
    win::ScopedRegKey key;
    LONG result = OpenKey(HKEY_LOCAL_MACHINE, kUninstallRoot, kTreeAccess, &key);
    // With a subkey name RegDeleteTreeW removes that subkey itself along with everything under it.
    // That is why the parent is opened here and not UninstallKeyPath().
    if (result == ERROR_SUCCESS) result = ::RegDeleteTreeW(key.Get(), kProductShortName);
    win::Trace(kFn, UninstallKeyPath() + L": " + DescribeResult(result));
    all_gone = gone(result) && all_gone;
  }
  {
    win::ScopedRegKey key;
    // The empty path stands for HKEY_CLASSES_ROOT itself, reopened to get a handle with the access
    // the deletion needs.
    LONG result = OpenKey(HKEY_CLASSES_ROOT, std::wstring(), kTreeAccess, &key);
    if (result == ERROR_SUCCESS) result = ::RegDeleteTreeW(key.Get(), kProductShortName);
    win::Trace(kFn, std::wstring(L"HKCR\\") + kProductShortName + L": " + DescribeResult(result));
    all_gone = gone(result) && all_gone;
  }
  {
    win::ScopedRegKey key;
    LONG result = OpenKey(HKEY_CURRENT_USER, kMuiCacheKey, kReadWrite, &key);
    // When the key opens but no uninstaller is registered, result stays ERROR_SUCCESS, so having
    // no value to name counts as gone. A key that fails to open counts as gone just when it does
    // not exist.
    if (result == ERROR_SUCCESS && !uninstaller.empty()) {
      std::wstring name = FolderPart(uninstaller) + L"\\" + ClientExeName();
      result = ::RegDeleteValueW(key.Get(), name.c_str());
      win::Trace(kFn, L"MUICache " + name + L": " + DescribeResult(result));
    } else {
      win::Trace(kFn, std::wstring(L"MUICache: ") +
                          (result == ERROR_SUCCESS ? L"no registered folder" : DescribeResult(result)));
    }
    all_gone = gone(result) && all_gone;
  }
  return all_gone;
}

std::wstring RegProcess::GetUninstallerPathFromReg() {
  win::ScopedRegKey key;
  if (OpenKey(HKEY_LOCAL_MACHINE, UninstallKeyPath(), kReadWrite, &key) != ERROR_SUCCESS) {
    return std::wstring();
  }
  std::wstring value;
  if (ReadString(key.Get(), L"UninstallString", MAX_PATH, &value) != ERROR_SUCCESS) return std::wstring();
  return UnquoteCommandPath(value);
}

// Each failure on the way, from opening the key to reading the value, ends in kCurrentUser, the
// same default a new RegProcess has.
LinkScope RegProcess::GetRecordedLinkScope() {
  win::ScopedRegKey key;
  if (OpenKey(HKEY_LOCAL_MACHINE, UninstallKeyPath(), kReadWrite, &key) != ERROR_SUCCESS) {
    return LinkScope::kCurrentUser;
  }
  std::wstring value;
  if (ReadString(key.Get(), kLinkScopeValueName, 64, &value) != ERROR_SUCCESS) return LinkScope::kCurrentUser;
  return LinkScopeFromText(value);
}

std::wstring GetInstalledFolderFromReg() {
  std::wstring path = RegProcess::GetUninstallerPathFromReg();
  if (path.empty()) return path;
  return FolderPart(path);
}

std::wstring UnquoteCommandPath(const std::wstring& value) {
  if (value.empty() || value[0] != L'"') return value;
  size_t close = value.find(L'"', 1);
  if (close == std::wstring::npos) return value.substr(1);
  return value.substr(1, close - 1);
}

}  // namespace zem::system
