#include "ui/win/skin_engine_loader.h"

#include <memory>
#include <utility>

#include "base/win/com_ptr.h"
#include "base/win/scoped_resource.h"
#include "ui/win/view_factory.h"

namespace zem::ui {
namespace {

using zem::win::ComPtr;

// Written on the user-interface thread only.
struct LoaderState {
  zem::win::ScopedModule library;
  std::unique_ptr<SkinEngine> engine;  // installed while the library is loaded
};

LoaderState& State() {
  static LoaderState* state = new LoaderState;  // lives for the process
  return *state;
}

// Loads the engine by its full path with the system folder as the only
// place its own imports (msimg32.dll, comctl32.dll: not known DLLs) are
// looked for: LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR would add the engine's
// folder back, LOAD_WITH_ALTERED_SEARCH_PATH searches it first. Wine 8
// does the same with the flag (a planted msimg32.dll beside the engine is
// passed over even when Wine is told to prefer native libraries; see
// tests/win/ui/engine_search_test.cpp), so no import has to be loaded
// ahead from the system folder. A Windows 7 without the update that
// brought the flag rejects it; there the process search
// (RestrictLibrarySearch) decides.
HMODULE LoadEngineLibrary(const std::wstring& path) {
  HMODULE library = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!library && ::GetLastError() == ERROR_INVALID_PARAMETER) {
    library = ::LoadLibraryExW(path.c_str(), nullptr, 0);
  }
  return library;
}

}  // namespace

SkinEngineLoad LoadSkinEngine(const std::wstring& setup_module_folder) {
  LoaderState& state = State();
  if (state.library) return SkinEngineLoad::kAlreadyLoaded;

  std::wstring path = setup_module_folder;
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += L"skin_core.dll";
  zem::win::ScopedModule library(LoadEngineLibrary(path));
  if (!library) return SkinEngineLoad::kLibraryNotLoaded;

  auto get_factory = reinterpret_cast<GetGlobalSkinFactoryFn>(
      reinterpret_cast<void*>(::GetProcAddress(library.Get(), kGetGlobalSkinFactoryExport)));
  auto get_resource = reinterpret_cast<GetGlobalResourceFn>(
      reinterpret_cast<void*>(::GetProcAddress(library.Get(), kGetGlobalResourceExport)));
  if (!get_factory || !get_resource) return SkinEngineLoad::kEntryPointMissing;
  SkinFactory* factory = get_factory();
  SkinResource* resource = get_resource();
  if (!factory || !resource) return SkinEngineLoad::kEntryPointMissing;

  ComPtr<IUnknown> manager_object;
  ComPtr<WindowManager> window_manager;
  if (SUCCEEDED(factory->CreateObject(kSkinObjectWindowManager, manager_object.Receive())) &&
      manager_object) {
    window_manager = manager_object.As<WindowManager>();
  }

  factory->RegisterViewFactory(&PageFactoryCallback, kFirstRegisteredPageId,
                               kLastRegisteredPageId, 0);
  resource->SelectSkin(L"default");
  if (SkinStringTable* strings = resource->GetStringTable()) strings->LoadFile(L"string_cn.res");

  state.library = std::move(library);
  state.engine = std::make_unique<SkinEngine>(factory, resource, std::move(window_manager));
  InstallSkinEngine(state.engine.get());
  return SkinEngineLoad::kLoaded;
}

void UnloadSkinEngine() {
  LoaderState& state = State();
  if (!state.library) return;
  // The pages go first: a page that owns a worker waits for it to end when
  // it is destroyed, and the worker may still read UI strings till then.
  ReleaseAllPages();
  if (state.engine) state.engine->ReleaseWindowManager();
  // Then the engine: once it is gone no thread is inside its string table.
  state.engine.reset();
  state.library.Reset();
}

bool SkinEngineLoaded() { return static_cast<bool>(State().library); }

}  // namespace zem::ui
