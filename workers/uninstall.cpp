#include "workers/uninstall.h"

#include "base/file_system.h"
#include "base/win/trace.h"
#include "config/win/ui_strings.h"
#include "system/environment.h"
#include "system/folder_tree.h"
#include "system/install_folder.h"
#include "system/product_names.h"
#include "system/reg_process.h"
#include "system/removal_guard.h"
#include "system/shortcut.h"
#include "protocol/win/setup_messages.h"

namespace zem::workers {

using namespace ::zem::protocol;  // the reports, their records and codes

void CUninstallBody::Post(int32_t code, int32_t value, const std::wstring& text) const {
  // Reports on the way only move the page's progress; the last one (108)
  // takes the page to its end, so a full queue is waited out for it.
  if (code == kMsgRegistryRemoved) {
    if (!PostSetupMsgUntilQueued(notifyWindow, code, value, text)) {
      win::TraceLastError(__func__, L"the last report could not be posted");
    }
  } else {
    static_cast<void>(PostSetupMsg(notifyWindow, code, value, text));
  }
}

int32_t CUninstallBody::Run() {
  win::Trace(__func__, installFolder);
  // regsvr32 loads each DLL into an elevated process: never one from a
  // folder others may have changed. Its registration is left behind,
  // pointing at files this removal deletes.
  const bool unregister = !skipUnregistration && system::IsTrustedCodeFolder(installFolder);
  if (!skipUnregistration && !unregister) {
    win::Trace(__func__, installFolder + L": others may change this folder: its DLLs are not unregistered");
  }
  if (!unregister) {
    Post(kMsgDllUnregistered, 1, config::LoadUiString(config::kUiDllsUnregistered));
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
  if (!removeShortcutsAndRegistry) Post(kMsgRegistryRemoved, 1, config::LoadUiString(config::kUiRegistryLeftAlone));
  return 0;
}

int CUninstallBody::UnregisterDLLs() {
  int failed = 0;
  win::ScopedHandle processes[2];
  int count = 0;
  for (const wchar_t* dll : {system::kComDll1, system::kComDll2}) {
    std::wstring path = installFolder + L"\\" + dll;
    win::ScopedHandle process;
    bool started = system::UnregisterComDll(path.c_str(), &process);
    win::Trace(__func__, path + (started ? L": regsvr32 started" : L": regsvr32 not started"));
    Post(kMsgDllUnregistered, started ? 1 : 0, path);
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
  system::RemovalVerdict verdict = system::CheckInstallFolderRemoval(installFolder);
  if (verdict != system::RemovalVerdict::kAllowed) {
    win::Trace(__func__,
               installFolder + L": left alone: " + system::DescribeRemovalVerdict(verdict));
    folder_refused_ = true;
    Post(kMsgFileRemoved, 0, installFolder);
    return false;
  }
  win::Trace(__func__, installFolder);
  system::FolderTreeRemoval removal;
  removal.folder = installFolder;
  removal.notify_window = notifyWindow;
  removal.keep_file_name = system::kUninstallerExeName;
  removal.excluded_folders = system::kProtectedInstallSubfolders;
  const system::FolderTreeResult result = system::DeleteFolderTree(removal);
  win::Trace(__func__, installFolder + L": " + std::to_wstring(result.files_removed) + L" files and " +
                           std::to_wstring(result.folders_removed) + L" folders removed, " +
                           std::to_wstring(result.entries_left) + L" entries left");
  return result.walked;
}

int CUninstallBody::RemoveShortcuts() {
  // Where the install put them (read while the uninstall entry is still
  // there): an install as SYSTEM made them for all users, and this removal
  // may run under any account.
  const system::LinkScope scope = system::RegProcess::GetRecordedLinkScope();
  win::Trace(__func__, std::wstring(L"links of ") + system::LinkScopeText(scope));
  bool group = system::CShortCut::DeleteProgramGroupShortcuts(scope);
  Post(kMsgShortcutRemoved, group ? 1 : 0, config::LoadUiString(config::kUiProgramGroupShortcut));
  bool desktop = system::CShortCut::DeleteDesktopShortcut(scope);
  Post(kMsgShortcutRemoved, desktop ? 1 : 0, config::LoadUiString(config::kUiDesktopShortcut));
  bool startup = system::CShortCut::DeleteStartupShortcut(scope);
  Post(kMsgShortcutRemoved, startup ? 1 : 0, config::LoadUiString(config::kUiStartupShortcut));
  bool quick_launch = system::CShortCut::DeleteQuickLaunchShortcut(scope);
  Post(kMsgShortcutRemoved, quick_launch ? 1 : 0, config::LoadUiString(config::kUiQuickLaunchShortcut));
  return (group && desktop && startup && quick_launch) ? 1 : 0;
}

int CUninstallBody::RemoveRegistry() {
  win::Trace(__func__, L"");
  bool removed = system::RegProcess::DeleteRegistry();
  Post(kMsgRegistryRemoved, removed ? 1 : 0, config::LoadUiString(config::kUiRegistryRemoved));
  return removed ? 1 : 0;
}

void CUninstallBody::RemoveProfile() {
  std::wstring data = system::GetProductDataFolder();
  if (data.empty()) return;
  std::wstring profile = data + L"\\" + system::kProfileFolderName;
  win::Trace(__func__, profile);
  // Reported file by file to the page.
  system::FolderTreeRemoval removal;
  removal.folder = profile;
  removal.notify_window = notifyWindow;
  removal.profile = removeProfile != 0;
  const system::FolderTreeResult result = system::DeleteFolderTree(removal);
  if (result.entries_left > 0) {
    win::Trace(__func__, profile + L": " + std::to_wstring(result.entries_left) + L" entries left");
  }
}

}  // namespace zem::workers
