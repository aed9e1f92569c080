#include "app/program_startup.h"

#include "app/embedded_package.h"
#include "app/resource_ids.h"
#include "base/file_system.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "workers/compress_dir.h"
#include "system/folder_tree.h"
#include "ui/win/skin_engine_loader.h"
#include "ui/win/view_factory.h"

namespace zem::app {
namespace {

using zem::win::Trace;

constexpr DWORD kSetupModuleWaitMs = 1000000;
constexpr wchar_t kSetupModuleKeptFolders[] = L"Application Data;";

}  // namespace

void RestrictLibrarySearch() {
  // SetDefaultDllDirectories may be missing on a Windows 7 without its
  // update; look it up rather than import it.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (set_default) set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  ::SetDllDirectoryW(L"");  // the current folder leaves the search order
}

bool TakeSingleInstanceMutex(const wchar_t* name) {
  // Held until the process ends.
  static zem::win::ScopedHandle* held = new zem::win::ScopedHandle;
  zem::win::ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, name));
  // No handle: the name is taken by an object we may not open (another
  // process made it first, with a DACL that shuts us out) or is no mutex.
  // Either way it is not ours, so the run counts as a second instance.
  if (!mutex || ::GetLastError() == ERROR_ALREADY_EXISTS) return false;
  *held = std::move(mutex);
  return true;
}

bool UnpackSetupModule(HINSTANCE resources, const std::wstring& folder,
                       const std::wstring& temp_file) {
  if (folder.empty() || temp_file.empty()) {
    Trace(__func__, L"no temporary folder");
    return false;
  }
  // Only the files of this program's own package may be loaded from it:
  // whatever is there goes first, and the folder must be made anew.
  // What cannot go makes CreateFolder fail below.
  system::FolderTreeRemoval removal;
  removal.folder = folder;
  const system::FolderTreeResult removed = system::DeleteFolderTree(removal);
  if (removed.entries_left > 0) {
    Trace(__func__, folder + L": " + std::to_wstring(removed.entries_left) + L" entries could not be removed");
  }
  if (!CreateFolder(folder)) {
    Trace(__func__, L"cannot create " + folder + L" anew");
    return false;
  }
  EmbeddedPackage package;
  PackageLoad load = LoadEmbeddedPackage(resources, ZEM_IDR_SETUP_MODULE_XML,
                                         ZEM_IDR_SETUP_MODULE_DATA, &package);
  if (load != PackageLoad::kLoaded) {
    Trace(__func__, std::wstring(L"setup module: ") + DescribePackageLoad(load));
    return false;
  }
  workers::CCompressDir worker;
  worker.SetTempFile(temp_file);
  if (worker.StartExtract(package.data, package.data_size, package.catalog, folder, nullptr) !=
      workers::CBaseThread::kOk) {
    Trace(__func__, L"the extraction worker did not start");
    return false;
  }
  if (!worker.WaitForEnd(kSetupModuleWaitMs)) {
    Trace(__func__, L"the extraction did not end in time");
    return false;
  }
  if (worker.LastOutcome() != workers::CCompressDir::RunOutcome::kSucceeded ||
      worker.LastExtract().files_failed != 0) {
    Trace(__func__, L"the setup module could not be extracted");
    return false;
  }
  Trace(__func__, L"unpacked into " + folder);
  return true;
}

bool LoadSkinEngineFrom(const std::wstring& folder, bool unattended) {
  switch (ui::LoadSkinEngine(folder)) {
    case ui::SkinEngineLoad::kLoaded:
      Trace(__func__, L"skin engine loaded");
      return true;
    case ui::SkinEngineLoad::kLibraryNotLoaded:
      Trace(__func__, L"skin_core.dll could not be loaded");
      if (unattended) return false;
      // The engine holds the string table, so this text is the program's own.
      ::MessageBoxW(nullptr, L"Load skin_core.dll failed !", L"\x9519\x8BEF", MB_ICONWARNING | MB_OK);
      return false;
    case ui::SkinEngineLoad::kEntryPointMissing:
    case ui::SkinEngineLoad::kAlreadyLoaded:
      Trace(__func__, L"skin engine entry points missing");
      return false;
  }
  return false;
}

void ShutDownSkinAndSetupModule(const std::wstring& folder) {
  ui::ReleaseAllPages();
  ui::UnloadSkinEngine();
  // What stays goes with the run's work folder.
  system::FolderTreeRemoval removal;
  removal.folder = folder;
  removal.excluded_folders = kSetupModuleKeptFolders;
  static_cast<void>(system::DeleteFolderTree(removal));
}

}  // namespace zem::app
