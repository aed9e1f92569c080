/*
 * Creates and removes the links and the Run value that start the client, for one user or for all.
 * Each operation first resolves its folder or registry root from the scope, then appends a name
 * read from the UI texts or a product constant. Creation passes through CreateTracedLink to
 * CreateShellLink, which builds the link in memory and hands the bytes to WriteFileDurably; link
 * removal passes through DeleteLink. Creators and deleters build their paths from the same folder
 * helpers and text ids, so a change to one side must be made on the other too, or links are left
 * behind.
 */
#include "system/shortcut.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "base/file_system.h"
#include "base/win/com_ptr.h"
#include "base/win/scoped_com_memory.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "config/win/ui_strings.h"
#include "system/durable_file.h"
#include "system/environment.h"
#include "system/nt_file.h"
#include "system/product_names.h"
#include "system/registry_locations.h"
#include "system/registry_util.h"

namespace zem::system {
namespace {


std::wstring SpecialFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return std::wstring();
  return buffer;
}

// The shell allocates the returned string; |path| owns that memory, and the return makes a copy
// before it is released.
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  win::ScopedCoMem<wchar_t> path;
  if (FAILED(::SHGetKnownFolderPath(id, 0, nullptr, path.Receive())) || !path.Get()) return std::wstring();
  return path.Get();
}

// The root and its printed name must follow the same scope test, or the trace would name a
// different hive from the one changed.
HKEY RunRoot(LinkScope scope) { return scope == LinkScope::kAllUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
const wchar_t* RunRootName(LinkScope scope) { return scope == LinkScope::kAllUsers ? L"HKLM\\" : L"HKCU\\"; }

// True tells the caller to stop and report success, since for all users there is nothing to make
// or remove.
bool NoAllUsersQuickLaunch(LinkScope scope) {
  if (scope != LinkScope::kAllUsers) return false;
  win::Trace(__func__, L"no quick-launch link for all users (there is no all-users quick launch)");
  return true;
}

bool DeleteLink(const std::wstring& path) {
  // Through handles from the drive's root: a Desktop or Start menu folder
  // that a user turned into a link never leads an elevated removal
  // elsewhere.
  if (DeletePathWithoutLinks(path, PathKind::kFile)) return true;
  // The delete did not succeed, so check whether the name still exists. Only the two not-found
  // errors below count as gone; with another error, such as access denied, the link may still be
  // there and the result is false.
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;  // traced
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool CreateTracedLink(const std::wstring& link, const std::wstring& target, const std::wstring& icon) {
  bool ok = CreateShellLink(link.c_str(), target.c_str(), icon.c_str());
  win::Trace(__func__, link + L" -> " + target + (ok ? L": written" : L": not written"));
  return ok;
}

}  // namespace

bool CreateShellLink(const wchar_t* link_path, const wchar_t* target_path, const wchar_t* icon_path) {
  if (!link_path || !target_path) return false;
  // Declared before the interface pointers so that it is destroyed after them: they must be
  // released while COM is still initialised on this thread.
  win::ScopedComInit com;
  if (!com.Succeeded()) return false;
  win::ComPtr<IShellLinkW> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Receive())))) {
    return false;
  }
  link->SetPath(target_path);
  if (icon_path) link->SetIconLocation(icon_path, 0);
  link->SetShowCmd(SW_SHOWNORMAL);
  // The link is made in memory, then written as a new file renamed over
  // the name through its folder's handle (system/durable_file.h): an
  // elevated run writes links into folders their user may change, where
  // a link (symbolic, or a junction above) could stand at the name.
  // IPersistFile::Save would write through it.
  win::ComPtr<IPersistStream> persist = link.As<IPersistStream>();
  if (!persist) return false;
  win::ComPtr<IStream> stream;
  // The null handle lets the stream allocate its own growing memory, and TRUE frees that memory
  // with the stream's last release.
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive())) || FAILED(persist->Save(stream.Get(), TRUE))) {
    return false;
  }
  ULARGE_INTEGER size = {};
  const LARGE_INTEGER start = {};
  // Saving leaves the position at the end of the data, so moving by 0 from there yields the
  // length: after 900 bytes are written, |size| is 900. An empty link or one above 1 MiB
  // (1,048,576 bytes) is refused before memory is reserved for it.
  if (FAILED(stream->Seek(start, STREAM_SEEK_CUR, &size)) || size.QuadPart == 0 || size.QuadPart > (1u << 20)) {
    return false;
  }
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  ULONG read = 0;
  // Go back to the beginning first, or the read would start at the end and return nothing. A short
  // read is a failure too, so a truncated link never reaches the disk.
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
      FAILED(stream->Read(&bytes[0], static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size()) {
    return false;
  }
  return WriteFileDurably(link_path, bytes);
}

std::wstring CShortCut::ProgramGroupFolder(LinkScope scope) {
  std::wstring programs =
      scope == LinkScope::kAllUsers ? KnownFolder(FOLDERID_CommonPrograms) : SpecialFolder(CSIDL_PROGRAMS);
  // Return before anything is appended: callers test for an empty string, and a bare "\group\"
  // would pass that test.
  if (programs.empty()) return programs;
  return programs + L"\\" + kProgramGroupName + L"\\";
}

std::wstring CShortCut::DesktopFolder(LinkScope scope) {
  return scope == LinkScope::kAllUsers ? KnownFolder(FOLDERID_PublicDesktop) : SpecialFolder(CSIDL_DESKTOPDIRECTORY);
}

std::vector<std::wstring> CShortCut::LinkPaths(LinkScope scope) {
  std::vector<std::wstring> paths;
  const std::wstring group = ProgramGroupFolder(scope);
  if (!group.empty()) {
    for (int id : {config::kUiGroupClientLinkName, config::kUiGroupUninstallLinkName, config::kUiGroupHelpLinkName}) {
      const std::wstring name = config::LoadUiString(id);
      // An empty name would leave just the group folder's path in a list meant for link files.
      if (!name.empty()) paths.push_back(group + name);
    }
  }
  const std::wstring desktop = DesktopFolder(scope);
  const std::wstring desktop_name = config::LoadUiString(config::kUiDesktopLinkPath);
  // No separator is inserted here, so the text has to bring its own leading backslash. A length of
  // 1 could be no more than that backslash, hence the test for more than 1.
  if (!desktop.empty() && desktop_name.size() > 1) paths.push_back(desktop + desktop_name);
  if (scope == LinkScope::kCurrentUser) {
    const std::wstring app_data = SpecialFolder(CSIDL_APPDATA);
    const std::wstring quick_launch = config::LoadUiString(config::kUiQuickLaunchLinkPath);
    if (!app_data.empty() && quick_launch.size() > 1) paths.push_back(app_data + quick_launch);
  }
  return paths;
}

std::wstring CShortCut::ClientPath() const { return install_folder_ + L"\\" + ClientExeName(); }

bool CShortCut::CreateProgramGroupShortcuts() {
  std::wstring group = ProgramGroupFolder(scope_);
  if (group.empty()) return false;
  ::CreateDirectoryW(group.c_str(), nullptr);
  // Both links are attempted before the results are combined, so a failed client link does not
  // prevent the uninstaller link. If the group folder could not be made, that shows up here as
  // links not written.
  const bool client =
      CreateTracedLink(group + config::LoadUiString(config::kUiGroupClientLinkName), ClientPath(), ClientPath());
  const bool uninstaller = CreateTracedLink(group + config::LoadUiString(config::kUiGroupUninstallLinkName),
                                            install_folder_ + L"\\" + kUninstallerExeName,
                                            install_folder_ + L"\\" + kUninstallIconPath);
  return client && uninstaller;
}

bool CShortCut::CreateDesktopShortcut() {
  std::wstring desktop = DesktopFolder(scope_);
  if (desktop.empty()) return false;
  return CreateTracedLink(desktop + config::LoadUiString(config::kUiDesktopLinkPath), ClientPath(), ClientPath());
}

bool CShortCut::CreateQuickLaunchShortcut() {
  if (NoAllUsersQuickLaunch(scope_)) return true;
  std::wstring app_data = SpecialFolder(CSIDL_APPDATA);
  if (app_data.empty()) return false;
  const std::wstring link = app_data + config::LoadUiString(config::kUiQuickLaunchLinkPath);
  // Systems since Windows 7 have no quick-launch folder: nothing to do.
  const std::wstring folder = link.substr(0, link.find_last_of(L'\\'));
  // |folder| is the link path up to its last backslash: "C:\a\b.lnk" gives "C:\a".
  if (!IsFolder(folder)) {
    win::Trace(__func__, folder + L": no quick-launch folder; no link");
    return true;
  }
  return CreateTracedLink(link, ClientPath(), ClientPath());
}

bool CShortCut::DeleteProgramGroupShortcuts(LinkScope scope) {
  std::wstring group = ProgramGroupFolder(scope);
  // With no programs menu there is no path at which a link could be looked for, so this counts as
  // gone.
  if (group.empty()) return true;
  bool gone = DeleteLink(group + config::LoadUiString(config::kUiGroupClientLinkName));
  // DeleteLink stands left of && so that it runs even after an earlier failure; the other way
  // round, one stuck link would keep the rest from being tried.
  gone = DeleteLink(group + config::LoadUiString(config::kUiGroupUninstallLinkName)) && gone;
  gone = DeleteLink(group + config::LoadUiString(config::kUiGroupHelpLinkName)) && gone;
  // The group's folder goes too once it is empty (never with anything the
  // user put in it, so a folder that stays is no failure).
  static_cast<void>(DeletePathWithoutLinks(group, PathKind::kFolder));
  return gone;
}

bool CShortCut::DeleteDesktopShortcut(LinkScope scope) {
  std::wstring desktop = DesktopFolder(scope);
  if (desktop.empty()) return true;
  return DeleteLink(desktop + config::LoadUiString(config::kUiDesktopLinkPath));
}

bool CShortCut::DeleteQuickLaunchShortcut(LinkScope scope) {
  if (NoAllUsersQuickLaunch(scope)) return true;
  std::wstring app_data = SpecialFolder(CSIDL_APPDATA);
  if (app_data.empty()) return true;
  return DeleteLink(app_data + config::LoadUiString(config::kUiQuickLaunchLinkPath));
}

bool CShortCut::CreateStartupShortcut(std::wstring install_folder, LinkScope scope) {
  const char* kFn = "CShortCut::CreateStartupShortcut";
  win::ScopedRegKey key;
  LONG result = CreateOrOpenKey(RunRoot(scope), kRunKey, &key);
  win::Trace(kFn, std::wstring(L"key ") + RunRootName(scope) + kRunKey + L": " + DescribeResult(result));
  if (result != ERROR_SUCCESS) return false;
  // A Run value is a command line, not a plain path: unquoted, a folder such as "C:\Program
  // Files\x" could be split at its space.
  std::wstring value = QuoteCommandLineArgument(install_folder + L"\\" + ClientExeName());
  result = WriteString(key.Get(), kProductShortName, value);
  win::Trace(kFn, std::wstring(kProductShortName) + L" = " + value + L": " + DescribeResult(result));
  return result == ERROR_SUCCESS;
}

bool CShortCut::DeleteStartupShortcut(LinkScope scope) {
  const char* kFn = "CShortCut::DeleteStartupShortcut";
  win::ScopedRegKey key;
  // Opened rather than created, so a removal never leaves a new Run key behind. Deleting a value
  // needs the write access in kReadWrite.
  LONG result = OpenKey(RunRoot(scope), kRunKey, kReadWrite, &key);
  win::Trace(kFn, std::wstring(L"key ") + RunRootName(scope) + kRunKey + L": " + DescribeResult(result));
  if (result == ERROR_SUCCESS) {
    result = ::RegDeleteValueW(key.Get(), kProductShortName);
    win::Trace(kFn, std::wstring(kProductShortName) + L": " + DescribeResult(result));
  }
  // Not found can come from the missing key or from the missing value; either way no start-up
  // entry remains.
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

}  // namespace zem::system
