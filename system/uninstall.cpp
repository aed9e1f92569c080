#include "system/uninstall.h"

#include "workers/setup_messages.h"
#include "base/file_system.h"
#include "base/win/trace.h"
#include "system/environment.h"
#include "system/folder_tree.h"
#include "system/product_names.h"
#include "system/reg_process.h"
#include "system/removal_guard.h"
#include "system/shortcut.h"
#include "system/ui_strings.h"

namespace zem::system {
namespace {

bool IsFile(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool HoldsProductInstallation(const std::wstring& folder) {
  if (folder.empty()) return false;
  std::wstring base = folder.back() == L'\\' ? folder : folder + L"\\";
  return IsFile(base + ClientExeName()) || IsFile(base + kBuildIniName);
}

void RemoveUninstallerAndEmptyFolder(const std::wstring& folder) {
  const std::wstring uninstaller = JoinPath(folder, kUninstallerExeName);
  if (!RemoveFile(uninstaller) && PathExists(uninstaller)) {
    win::Trace(__func__, L"cannot delete " + uninstaller);
  }
  if (!RemoveEmptyFolder(folder) && PathExists(folder)) {
    win::Trace(__func__, folder + L" stays (not empty, or in use)");
  }
}

void CUninstallBody::Post(int32_t code, int32_t value, const std::wstring& text) const {
  // Reports on the way only move the page's progress; the last one (108)
  // takes the page to its end, so a full queue is waited out for it.
  if (code == workers::kMsgRegistryRemoved) {
    if (!workers::PostSetupMsgUntilQueued(notifyWindow, code, value, text)) {
      win::Trace(__func__, L"the last report could not be posted");
    }
  } else {
    static_cast<void>(workers::PostSetupMsg(notifyWindow, code, value, text));
  }
}

int32_t CUninstallBody::Run() {
  win::Trace(__func__, installFolder);
  if (skipUnregistration) {
    Post(workers::kMsgDllUnregistered, 1, LoadUiString(kUiDllsUnregistered));
  } else {
    // Each step reports what it removed, with its outcome, to the page;
    // the summaries are for tests.
    static_cast<void>(UnregisterDLLs());
  }
  if (StopRequested()) return 0;
  static_cast<void>(RemoveFiles());
  if (StopRequested()) return 0;
  if (removeShortcutsAndRegistry) {
    static_cast<void>(RemoveShortcuts());
    if (StopRequested()) return 0;
    static_cast<void>(RemoveRegistry());
  }
  if (StopRequested()) return 0;
  if (removeProfile) RemoveProfile();
  if (StopRequested()) return 0;
  if (!removeShortcutsAndRegistry) Post(workers::kMsgRegistryRemoved, 1, LoadUiString(kUiRegistryLeftAlone));
  return 0;
}

int CUninstallBody::UnregisterDLLs() {
  int failed = 0;
  win::ScopedHandle processes[2];
  int count = 0;
  for (const wchar_t* dll : {kComDll1, kComDll2}) {
    std::wstring path = installFolder + L"\\" + dll;
    win::ScopedHandle process;
    bool started = UnregisterComDll(path.c_str(), &process);
    win::Trace(__func__, path + (started ? L": regsvr32 started" : L": regsvr32 not started"));
    Post(workers::kMsgDllUnregistered, started ? 1 : 0, path);
    if (!started) failed = 1;
    if (process.IsValid()) processes[count++] = std::move(process);
  }
  // Deleting a DLL before its regsvr32 has loaded it would leave its
  // registration behind, pointing at a missing file.
  const ULONGLONG deadline = ::GetTickCount64() + kUnregisterWaitMs;
  for (int i = 0; i < count; ++i) {
    while (::WaitForSingleObject(processes[i].Get(), 100) == WAIT_TIMEOUT) {
      if (StopRequested() || ::GetTickCount64() >= deadline) {
        win::Trace(__func__, L"regsvr32 still running; going on");
        return failed;
      }
    }
  }
  return failed;
}

bool CUninstallBody::RemoveFiles() {
  if (installFolder.empty()) return false;
  RemovalVerdict verdict = CheckInstallFolderRemoval(installFolder);
  if (verdict != RemovalVerdict::kAllowed) {
    win::Trace(__func__,
               installFolder + L": left alone: " + DescribeRemovalVerdict(verdict));
    Post(workers::kMsgFileRemoved, 0, installFolder);
    return false;
  }
  win::Trace(__func__, installFolder);
  return DeleteFolderTree(installFolder, notifyWindow, 0, kUninstallerExeName, kProtectedInstallSubfolders);
}

int CUninstallBody::RemoveShortcuts() {
  // Where the install put them (read while the uninstall entry is still
  // there): an install as SYSTEM made them for all users, and this removal
  // may run under any account.
  const LinkScope scope = RegProcess::GetRecordedLinkScope();
  win::Trace(__func__, std::wstring(L"links of ") + LinkScopeText(scope));
  bool group = CShortCut::DeleteProgramGroupShortcuts(scope);
  Post(workers::kMsgShortcutRemoved, group ? 1 : 0, LoadUiString(kUiProgramGroupShortcut));
  bool desktop = CShortCut::DeleteDesktopShortcut(scope);
  Post(workers::kMsgShortcutRemoved, desktop ? 1 : 0, LoadUiString(kUiDesktopShortcut));
  bool startup = CShortCut::DeleteStartupShortcut(scope);
  Post(workers::kMsgShortcutRemoved, startup ? 1 : 0, LoadUiString(kUiStartupShortcut));
  bool quick_launch = CShortCut::DeleteQuickLaunchShortcut(scope);
  Post(workers::kMsgShortcutRemoved, quick_launch ? 1 : 0, LoadUiString(kUiQuickLaunchShortcut));
  return (group && desktop && startup && quick_launch) ? 1 : 0;
}

int CUninstallBody::RemoveRegistry() {
  win::Trace(__func__, L"");
  bool removed = RegProcess::DeleteRegistry();
  Post(workers::kMsgRegistryRemoved, removed ? 1 : 0, LoadUiString(kUiRegistryRemoved));
  return removed ? 1 : 0;
}

void CUninstallBody::RemoveProfile() {
  std::wstring data = GetProductDataFolder();
  if (data.empty()) return;
  std::wstring profile = data + L"\\" + kProfileFolderName;
  win::Trace(__func__, profile);
  // Reported file by file to the page.
  static_cast<void>(DeleteFolderTree(profile, notifyWindow, removeProfile, std::wstring(), std::wstring()));
}

}  // namespace zem::system
