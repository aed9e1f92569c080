// Fixed names of the product that the installer works on. Names shown
// joined are built from the short name "ZEM" and a suffix, so that a
// product with another short name changes in one place.
#pragma once

#include <string>

namespace zem::product {

inline constexpr wchar_t kProductShortName[] = L"ZEM";
inline constexpr wchar_t kExeExtension[] = L".exe";

// Display name of the product: the Start-menu group folder.
inline constexpr wchar_t kProgramGroupName[] = L"Nubiset";

inline constexpr wchar_t kGuardExeName[] = L"ZEM-Guard.exe";
inline constexpr wchar_t kClientWindowTitle[] = L"ZEM";
inline constexpr wchar_t kUninstallerExeName[] = L"uninst.exe";
// The uninstaller's switch for a silent removal (its quiet command line).
inline constexpr wchar_t kUninstallerSilentSwitch[] = L"NOSHOW";
// Name of the working copy that a running uninstaller makes of itself.
inline constexpr wchar_t kUninstallerCopyExeName[] = L"Au_.exe";
inline constexpr wchar_t kUrlHandlerExeName[] = L"Rovik.exe";
inline constexpr wchar_t kSetupModuleFolderName[] = L"setupmodule";
inline constexpr wchar_t kBuildIniName[] = L"build.ini";
inline constexpr wchar_t kVcRuntimePackageName[] = L"vc_red.msi";
inline constexpr wchar_t kProfileFolderName[] = L"userhome";

// The two COM servers of the product, relative to the install folder, in
// registration order.
inline constexpr wchar_t kComDll1[] = L"GlyphMotion.dll";
inline constexpr wchar_t kComDll2[] = L"TalvoxPAx\\TalvoxPAx.dll";

// Icons inside the install folder.
inline constexpr wchar_t kProductIconPath[] = L"source\\icons\\Corvane.ico";
inline constexpr wchar_t kUninstallIconPath[] = L"source\\icons\\uninst.ico";

// Folders the removal of an install folder never touches, in the list form
// of DeleteFolderTree.
inline constexpr wchar_t kProtectedInstallSubfolders[] = L"Application Data;setupmodule;";

// "ZEM.exe"
inline std::wstring ClientExeName() { return std::wstring(kProductShortName) + kExeExtension; }
// "ZEM_mtx_corvane"
inline std::wstring ClientMutexName() { return std::wstring(kProductShortName) + L"_mtx_corvane"; }
// The folder proposed when no installation is found ("C:\Program
// Files\ZEM" on a standard system) comes from the system:
// DefaultInstallFolder in system/program_files.h.

}  // namespace zem::product
