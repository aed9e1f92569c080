/*
 * Chooses between two ways to remove an earlier installation. MayRunEarlierUninstaller judges from
 * the path alone whether that installation's own program may run elevated.
 * RemoveEarlierInstallation does the removal in this process: it fills in a CUninstall worker,
 * blocks until it ends, then clears what the worker leaves behind.
 */
#include "workers/earlier_uninstaller.h"

#include <windows.h>

#include "base/file_system.h"
#include "base/win/trace.h"
#include "system/folder_security.h"
#include "system/install_folder.h"
#include "system/product_installation.h"
#include "system/product_names.h"
#include "system/program_files.h"
#include "system/reg_process.h"
#include "workers/uninstall.h"

namespace zem::workers {
namespace {

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

bool MayRunEarlierUninstaller(const std::wstring& uninstaller_path) {
  const char* kFn = "MayRunEarlierUninstaller";
  const std::wstring folder = FolderOf(uninstaller_path);
  if (folder.empty()) return false;
  // The folder and every folder above it, then the program itself.
  if (system::IsTrustedCodeFolder(folder) &&
      (system::IsInsideProgramFiles(folder) || system::IsAdminOnlyPath(uninstaller_path))) {
    win::Trace(kFn, uninstaller_path + L": in a folder only administrators can change");
    return true;
  }
  win::Trace(kFn, uninstaller_path + L": in a folder others can change: not run elevated");
  return false;
}

void RemoveEarlierInstallation(const std::wstring& folder) {
  const char* kFn = "RemoveEarlierInstallation";
  // Both answers are taken before the worker starts, because its run can delete the records and
  // files they rest on.
  const bool registered = system::IsSameFolder(folder, system::GetInstalledFolderFromReg());
  const bool held_installation = system::HoldsProductInstallation(folder);
  CUninstall worker;
  // This thread blocks in WaitForEnd below and could not answer a report sent to a window of its
  // own.
  worker.notifyWindow = nullptr;
  worker.installFolder = folder;
  worker.removeProfile = 0;
  worker.removeShortcutsAndRegistry = registered ? 1 : 0;
  worker.skipUnregistration = registered ? 0 : 1;
  win::Trace(kFn, folder + L": removed by the installer's own uninstall worker" +
                      (registered ? L" (registered folder)" : L" (not the registered folder)"));
  if (worker.Start() != CBaseThread::kOk) {
    win::Trace(kFn, L"the uninstall worker did not start");
    return;
  }
  static_cast<void>(worker.WaitForEnd(INFINITE));  // never times out
  // A folder that held no installation beforehand, or still holds one because the worker refused
  // it, keeps its uninstaller.
  if (held_installation && !system::HoldsProductInstallation(folder)) {
    // As the uninstaller does once it has ended: its own file, then the
    // folder when nothing else is left.
    system::RemoveUninstallerAndEmptyFolder(folder);
  }
  win::Trace(kFn, L"done");
}

}  // namespace zem::workers
