// RegProcess: the product's registry records, and the registered
// uninstaller path through which the installer finds an earlier
// installation.
//
// Records (HKLM/HKCR/HKCU in the process's own registry view; keys created
// non-volatile or opened, always with read and write access; values REG_SZ):
//   HKLM SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\ZEM
//     1 BuildTime, 2 DisplayIcon, 3 DisplayName, 4 MainVersion,
//     5 DisplayVersion, 6 "Installer Language" = 2052, 7 Publisher,
//     8 UninstallString = "<folder>\uninst.exe" (quoted),
//     8a QuietUninstallString = "<folder>\uninst.exe" NOSHOW (for
//        administrators' silent removal), 9 URLInfoAbout,
//     then what Programs and Features and inventory tools read
//     (system/uninstall_entry.h): InstallLocation, EstimatedSize,
//     InstallDate, NoModify, NoRepair, VersionMajor, VersionMinor (the
//     numbers REG_DWORD), and LinkScope, where the links and the start-up
//     value went (system/link_scope.h)
//   HKCR ZEM
//     10 (default) = CorvaneProtocol, 11 "URL Protocol" = <folder>\Rovik.exe,
//     12 AutoUploadLog = 1
//     13 DefaultIcon\(default) = <folder>\Rovik.exe,1
//     14 shell\open\command\(default) = "<folder>\Rovik.exe" "%1"
//   HKCU Software\Microsoft\Windows\ShellNoRoam\MUICache
//     15 value "<folder>\ZEM.exe" = the display name
// The start-up entry (Run value) belongs to CShortCut.
//
// The writers run on the install worker's thread, DeleteRegistry on the
// uninstall worker's, the readers on the user-interface thread. Nothing is
// shared between calls; every step is traced. Failures: the write
// operations end with false at a key that cannot be created (what was
// written stays); a failed value write is traced and makes the operation's
// result false, but the writes after it are still made.
#pragma once

#include <cstdint>
#include <string>

#include "system/link_scope.h"

namespace zem::system {

// The product web-site URL written to the uninstall entry (a build setting).
const wchar_t* ProductUrl();

class RegProcess {
 public:
  // Null arguments give empty strings.
  RegProcess(const wchar_t* install_folder, const wchar_t* build_ini_path);

  // What the uninstall entry says beyond the folder and build.ini: the
  // product's size (the sum of its catalog's file lengths) and the scope
  // of its links. By default 0 bytes and the current user.
  void SetProductBytes(uint64_t bytes) { product_bytes_ = bytes; }
  void SetLinkScope(LinkScope scope) { link_scope_ = scope; }

  // Records 1-9, "QuietUninstallString" (written right after
  // "UninstallString"), then InstallLocation, EstimatedSize, InstallDate
  // (today, local time), NoModify, NoRepair, VersionMajor, VersionMinor
  // (from build.ini's DisplayVersion) and LinkScope. True when the key was
  // created or opened and every value was written. A missing build.ini
  // writes empty build values and version 0.0.
  [[nodiscard]] bool WriteUninstallRegistry();

  // Records 10-15 (12 through SetAutoUploadLog). True when every key was
  // created or opened and the last value (record 15) was written.
  [[nodiscard]] bool WriteCorvaneRegistry();

  // Record 12 on a handle of its own. True when written.
  [[nodiscard]] static bool SetAutoUploadLog();

  // Removes records 1-15: the uninstall key (with "QuietUninstallString")
  // and the HKCR "ZEM" tree whole, and the MUICache value of the registered
  // install folder. Failures are traced and skipped; the Run value stays.
  // True when all three are gone (a record that was not there counts).
  [[nodiscard]] static bool DeleteRegistry();

  // The registered uninstaller path ("UninstallString", at most 259
  // characters), quotes removed: for a value beginning with a double quote
  // the text up to the closing quote, otherwise the whole value. Empty when
  // there is none or the key cannot be opened with read and write access.
  static std::wstring GetUninstallerPathFromReg();

  // The scope recorded in the uninstall entry ("LinkScope"): kCurrentUser
  // when there is no entry or no such value (an install of an earlier
  // version).
  static LinkScope GetRecordedLinkScope();

  const std::wstring& install_folder() const { return install_folder_; }
  const std::wstring& build_ini_path() const { return build_ini_path_; }

 private:
  std::wstring install_folder_;
  std::wstring build_ini_path_;
  uint64_t product_bytes_ = 0;
  LinkScope link_scope_ = LinkScope::kCurrentUser;
};

// The folder of the registered uninstaller, without trailing backslash;
// empty when there is none or the path holds no backslash.
std::wstring GetInstalledFolderFromReg();

// The path in a command-line value such as "UninstallString": the text in
// the leading quotes when it begins with one, else the whole text.
std::wstring UnquoteCommandPath(const std::wstring& value);

}  // namespace zem::system
