#include "ui/win/skin_engine_loader.h"

#include <atomic>

#include "base/win/com_ptr.h"
#include "base/win/scoped_resource.h"
#include "config/win/ui_strings.h"
#include "ui/win/view_factory.h"

namespace zem::ui {
namespace {

using zem::win::ComPtr;

// Written on the UI thread at load and unload; the string table is also
// read by workers, hence the atomics.
struct EngineState {
  zem::win::ScopedModule library;
  std::atomic<SkinFactory*> factory{nullptr};
  std::atomic<SkinResource*> resource{nullptr};
  std::atomic<SkinStringTable*> strings{nullptr};
  ComPtr<WindowManager> window_manager;     // our one reference (kind 8)
  std::atomic<WindowManager*> window_manager_view{nullptr};
};

EngineState& State() {
  static EngineState* state = new EngineState;  // lives for the process
  return *state;
}

// The source connected to config::LoadUiString; called under its lock,
// from any thread.
std::wstring EngineUiString(int id) {
  SkinStringTable* strings = State().strings;
  if (!strings) return std::wstring();
  const wchar_t* text = strings->GetString(id);
  return text ? std::wstring(text) : std::wstring();
}

void ClearObjects() {
  config::SetUiStringSource(nullptr);  // waits for a lookup in progress
  EngineState& state = State();
  state.strings = nullptr;
  state.window_manager_view = nullptr;
  state.factory = nullptr;
  state.resource = nullptr;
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
  EngineState& state = State();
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

  state.library = std::move(library);
  state.factory = factory;
  state.resource = resource;

  ComPtr<IUnknown> manager_object;
  if (SUCCEEDED(factory->CreateObject(kSkinObjectWindowManager, manager_object.Receive()))) {
    state.window_manager = manager_object.As<WindowManager>();
  }
  state.window_manager_view = state.window_manager.Get();

  factory->RegisterViewFactory(&PageFactoryCallback, kFirstRegisteredPageId,
                               kLastRegisteredPageId, 0);
  resource->SelectSkin(L"default");
  if (SkinStringTable* strings = resource->GetStringTable()) {
    strings->LoadFile(L"string_cn.res");
    state.strings = strings;
    config::SetUiStringSource(&EngineUiString);
  }
  return SkinEngineLoad::kLoaded;
}

void UnloadSkinEngine() {
  EngineState& state = State();
  if (!state.library) return;
  // The pages go first: a page that owns a worker waits for it to end when
  // it is destroyed, and the worker may still read UI strings till then.
  ReleaseAllPages();
  state.window_manager.Reset();
  // Then the string table: once this returns no thread is inside it.
  config::SetUiStringSource(nullptr);
  state.strings = nullptr;
  ClearObjects();
  state.library.Reset();
}

bool SkinEngineLoaded() { return static_cast<bool>(State().library); }

SkinFactory* CurrentSkinFactory() { return State().factory; }
SkinResource* CurrentSkinResource() { return State().resource; }
WindowManager* CurrentWindowManager() { return State().window_manager_view; }

void SetSkinEngineObjectsForTesting(SkinFactory* factory, SkinResource* resource,
                                    WindowManager* window_manager) {
  EngineState& state = State();
  state.factory = factory;
  state.resource = resource;
  state.window_manager_view = window_manager;
  state.strings = resource ? resource->GetStringTable() : nullptr;
  config::SetUiStringSource(state.strings ? &EngineUiString : nullptr);
}

void ClearSkinEngineObjectsForTesting() {
  if (State().library) return;
  ClearObjects();
}

}  // namespace zem::ui
