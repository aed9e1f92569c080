// System DLLs that are no KnownDLLs (bcrypt.dll, comctl32.dll), loaded at
// run time from the system folder only.
//
// Windows resolves a program's static imports before its first line runs,
// looking in the program's own folder first; only KnownDLLs are exempt. A
// downloaded installer's folder is usually Downloads, where anything can
// lie beside it, and the installer runs elevated. So the programs import
// statically only KnownDLLs (a build check lists their imports), and every
// other system DLL comes through here: LoadLibraryExW with
// LOAD_LIBRARY_SEARCH_SYSTEM32, which never looks anywhere else.
//
// The functions below keep the DLL loaded for the rest of the process:
// their function pointers are handed out for that long.
//
// Threads: any; each table is loaded once (a function-local static).
#pragma once

#include <windows.h>

#include "base/win/scoped_resource.h"

namespace zem::win {

// |name| from the system folder only; empty when it cannot be loaded there
// (GetLastError tells why).
ScopedModule LoadSystemLibrary(const wchar_t* name);

// The entry point |name| of |module| as the function type |Fn|; null when
// the module has none.
template <typename Fn>
Fn SystemFunction(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// bcrypt.dll's functions this system uses; every pointer null when the DLL
// or one of them is missing (|available| false).
struct BcryptFunctions {
  bool available = false;
  LONG(WINAPI* OpenAlgorithmProvider)(void** algorithm, LPCWSTR id, LPCWSTR implementation, ULONG flags) = nullptr;
  LONG(WINAPI* CloseAlgorithmProvider)(void* algorithm, ULONG flags) = nullptr;
  LONG(WINAPI* CreateHash)(void* algorithm, void** hash, PUCHAR object, ULONG object_size, PUCHAR secret,
                           ULONG secret_size, ULONG flags) = nullptr;
  LONG(WINAPI* HashData)(void* hash, PUCHAR input, ULONG size, ULONG flags) = nullptr;
  LONG(WINAPI* FinishHash)(void* hash, PUCHAR output, ULONG size, ULONG flags) = nullptr;
  LONG(WINAPI* DestroyHash)(void* hash) = nullptr;
  LONG(WINAPI* GenRandom)(void* algorithm, PUCHAR buffer, ULONG size, ULONG flags) = nullptr;
};
const BcryptFunctions& Bcrypt();

// InitCommonControlsEx from the system's comctl32.dll (the version the
// program's manifest asks for); false when it cannot be loaded or fails.
bool InitCommonControlsFromSystem(DWORD classes);

}  // namespace zem::win
