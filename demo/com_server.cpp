// A stand-in COM server of the demo product (GlyphMotion.dll and
// TalvoxPAx.dll are built from this file with their own CLSID). It serves
// no objects; registering writes the CLSID key below HKEY_CURRENT_USER so
// that registration by regsvr32 can be observed, and unregistering removes
// it again.
#include <windows.h>
#include <olectl.h>

#include <string>

#include "base/win/scoped_resource.h"
#include "demo/demo_product.h"
#include "demo/stand_in_util.h"

#ifndef ZEM_DEMO_CLSID
#error "ZEM_DEMO_CLSID names the CLSID constant of this server"
#endif
#ifndef ZEM_DEMO_SERVER_NAME
#error "ZEM_DEMO_SERVER_NAME is the server's description"
#endif

namespace {

HMODULE g_module = nullptr;

std::wstring ClsidKey() { return std::wstring(zem::demo::kClassesClsidKey) + zem::demo::ZEM_DEMO_CLSID; }

LONG SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    ::DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  zem::win::ScopedRegKey server;
  std::wstring path = ClsidKey() + L"\\InprocServer32";
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        server.Receive(), nullptr) != ERROR_SUCCESS) {
    return SELFREG_E_CLASS;
  }
  LONG result = SetString(server.Get(), nullptr, zem::demo::ModulePath(g_module));
  if (result == ERROR_SUCCESS) result = SetString(server.Get(), L"ThreadingModel", L"Apartment");
  if (result != ERROR_SUCCESS) return SELFREG_E_CLASS;
  zem::win::ScopedRegKey clsid;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, ClsidKey().c_str(), 0, KEY_WRITE, clsid.Receive()) == ERROR_SUCCESS) {
    SetString(clsid.Get(), nullptr, ZEM_DEMO_SERVER_NAME);
  }
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  LONG result = ::RegDeleteTreeW(HKEY_CURRENT_USER, ClsidKey().c_str());
  return (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID, REFIID, void** object) {
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_OK; }
