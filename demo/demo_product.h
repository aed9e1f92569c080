// The demo product: small stand-ins for the real client's programs, so
// that the installer can be built, packed and tested end to end without the
// real client. Nothing here is the real client.
//
//   ZEM.exe          holds the mutex "ZEM_mtx_corvane" and shows a
//                    top-level window titled "ZEM"; exits when it is closed
//   ZEM-Guard.exe    waits until it is terminated
//   Rovik.exe        the URL-protocol handler: appends its command line to
//                    "Rovik-args.txt" beside itself and exits
//   uninst.exe       appends its command line to "uninst-args.txt" beside
//                    itself and exits (the real uninstaller comes later)
//   GlyphMotion.dll, TalvoxPAx\TalvoxPAx.dll
//                    COM servers whose DllRegisterServer writes
//                    HKCU\Software\Classes\CLSID\{clsid}\InprocServer32 and
//                    whose DllUnregisterServer removes the CLSID key
//   vc_red.msi       a runtime stand-in whose product code is the fifth VC
//                    runtime key, {071C9B48-7C32-4621-A0AC-3F809523288F}
//   build.ini, source\icons\Corvane.ico, source\icons\uninst.ico
//
// The build stages them in <build>/demo/product.
#pragma once

namespace zem::demo {

inline constexpr wchar_t kGlyphMotionClsid[] = L"{5D1E7C3A-8B42-4F6E-9A1D-2C7B3E9F0A51}";
inline constexpr wchar_t kTalvoxClsid[] = L"{A3F08E21-6C5D-4B97-8E2A-71D4C9B05E62}";

// The CLSID key a stand-in COM server writes, below HKEY_CURRENT_USER.
inline constexpr wchar_t kClassesClsidKey[] = L"Software\\Classes\\CLSID\\";

inline constexpr wchar_t kRuntimeProductCode[] = L"{071C9B48-7C32-4621-A0AC-3F809523288F}";

inline constexpr wchar_t kUrlHandlerLog[] = L"Rovik-args.txt";
inline constexpr wchar_t kUninstallerLog[] = L"uninst-args.txt";

}  // namespace zem::demo
