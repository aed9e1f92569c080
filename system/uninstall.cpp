#include "system/uninstall.h"

#include "workers/setup_messages.h"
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

void CUninstallBody::Post(int32_t code, int32_t value, const std::wstring& text) const {
  workers::PostSetupMsg(notifyWindow, code, value, text);
}

int32_t CUninstallBody::Run() {
  win::Trace("CUninstall::Run", installFolder);
  if (skipUnregistration) {
    Post(workers::kMsgDllUnregistered, 1, LoadUiString(kUiDllsUnregistered));
  } else {
    UnregisterDLLs();
  }
  if (StopRequested()) return 0;
  RemoveFiles();
  if (StopRequested()) return 0;
  if (removeShortcutsAndRegistry) {
    RemoveShortcuts();
    if (StopRequested()) return 0;
    RemoveRegistry();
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
    win::Trace("CUninstall::UnregisterDLLs", path + (started ? L": regsvr32 started" : L": regsvr32 not started"));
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
        win::Trace("CUninstall::UnregisterDLLs", L"regsvr32 still running; going on");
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
    win::Trace("CUninstall::RemoveFiles",
               installFolder + L": left alone: " + DescribeRemovalVerdict(verdict));
    Post(workers::kMsgFileRemoved, 0, installFolder);
    return false;
  }
  win::Trace("CUninstall::RemoveFiles", installFolder);
  return DeleteFolderTree(installFolder, notifyWindow, 0, kUninstallerExeName, kProtectedInstallSubfolders);
}

int CUninstallBody::RemoveShortcuts() {
  CShortCut::DeleteProgramGroupShortcuts();
  Post(workers::kMsgShortcutRemoved, 1, LoadUiString(kUiProgramGroupShortcut));
  CShortCut::DeleteDesktopShortcut();
  Post(workers::kMsgShortcutRemoved, 1, LoadUiString(kUiDesktopShortcut));
  CShortCut::DeleteStartupShortcut();
  Post(workers::kMsgShortcutRemoved, 1, LoadUiString(kUiStartupShortcut));
  CShortCut::DeleteQuickLaunchShortcut();
  Post(workers::kMsgShortcutRemoved, 1, LoadUiString(kUiQuickLaunchShortcut));
  return 1;
}

int CUninstallBody::RemoveRegistry() {
  win::Trace("CUninstall::RemoveRegistry", L"");
  RegProcess::DeleteRegistry();
  Post(workers::kMsgRegistryRemoved, 1, LoadUiString(kUiRegistryRemoved));
  return 1;
}

void CUninstallBody::RemoveProfile() {
  std::wstring data = GetProductDataFolder();
  if (data.empty()) return;
  std::wstring profile = data + L"\\" + kProfileFolderName;
  win::Trace("CUninstall::RemoveProfile", profile);
  DeleteFolderTree(profile, notifyWindow, removeProfile, std::wstring(), std::wstring());
}

}  // namespace zem::system
