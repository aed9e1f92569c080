/*
 * Loads DLLs from the system folder and resolves entry points in them at run time. Bcrypt and
 * InitCommonControlsFromSystem each do this on their first call and keep the outcome in a static,
 * so a failed load is remembered too and not tried again. Both release the ScopedModule, since its
 * destructor would unload the DLL under the stored pointers.
 */
#include "base/win/system_library.h"

#include <commctrl.h>

namespace zem::win {
namespace {

BcryptFunctions LoadBcrypt() {
  BcryptFunctions functions;
  // Kept for the life of the process: the pointers below are handed out.
  HMODULE module = LoadSystemLibrary(L"bcrypt.dll").Release();
  if (!module) return functions;
  functions.OpenAlgorithmProvider =
      SystemFunction<decltype(functions.OpenAlgorithmProvider)>(module, "BCryptOpenAlgorithmProvider");
  functions.CloseAlgorithmProvider =
      SystemFunction<decltype(functions.CloseAlgorithmProvider)>(module, "BCryptCloseAlgorithmProvider");
  functions.CreateHash = SystemFunction<decltype(functions.CreateHash)>(module, "BCryptCreateHash");
  functions.HashData = SystemFunction<decltype(functions.HashData)>(module, "BCryptHashData");
  functions.FinishHash = SystemFunction<decltype(functions.FinishHash)>(module, "BCryptFinishHash");
  functions.DestroyHash = SystemFunction<decltype(functions.DestroyHash)>(module, "BCryptDestroyHash");
  functions.GenRandom = SystemFunction<decltype(functions.GenRandom)>(module, "BCryptGenRandom");
  functions.available = functions.OpenAlgorithmProvider && functions.CloseAlgorithmProvider &&
                        functions.CreateHash && functions.HashData && functions.FinishHash &&
                        functions.DestroyHash && functions.GenRandom;
  // One missing entry point empties the whole table, so callers need to test only available, not
  // each pointer.
  if (!functions.available) functions = BcryptFunctions();
  return functions;
}

}  // namespace

ScopedModule LoadSystemLibrary(const wchar_t* name) {
  return ScopedModule(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

const BcryptFunctions& Bcrypt() {
  static const BcryptFunctions functions = LoadBcrypt();
  return functions;
}

bool InitCommonControlsFromSystem(DWORD classes) {
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  // Null if either the DLL or the entry point is missing, because SystemFunction passes a null
  // module through as null.
  static const InitFn init = [] {
    HMODULE module = LoadSystemLibrary(L"comctl32.dll").Release();  // kept: its classes stay registered
    return SystemFunction<InitFn>(module, "InitCommonControlsEx");
  }();
  if (!init) return false;
  INITCOMMONCONTROLSEX controls = {sizeof(controls), classes};
  return init(&controls) != FALSE;
}

}  // namespace zem::win
