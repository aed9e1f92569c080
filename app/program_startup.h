// Start-up steps the installer and the uninstaller share: the library
// search, a single-instance mutex, unpacking the carried setup module into
// the run's own work folder (system/work_folder.h), and loading the skin
// engine from it.
//
// Threads: the user-interface thread, at start-up.
#pragma once

#include <windows.h>

#include <string>

namespace zem::app {

// The decode file next to the setup module ("setupmodule",
// system::kSetupModuleFolderName) in the run's work folder.
inline constexpr wchar_t kDecodeFileName[] = L"temp.bin";

// Limits where the process looks for libraries: the system folder only (a
// library planted beside the program or in the current folder is never
// loaded). Call first thing in the process.
void RestrictLibrarySearch();

// Takes the named mutex |name| and keeps it open until the process ends.
// False when another process has it already, also when that process made
// it with a DACL that denies us access (or the name is taken by another
// kind of object): never waits.
[[nodiscard]] bool TakeSingleInstanceMutex(const wchar_t* name);

// Makes |folder| new and empty (whatever is there goes first; a folder
// that cannot be emptied ends the run), then unpacks the setup module
// carried as resources XML/130 + DATA/129 of |resources| into it, decoding
// through |temp_file|, and waits for the worker. False when the run must
// end (no folder, missing resources, a worker that does not start or end,
// any file that could not be written).
[[nodiscard]] bool UnpackSetupModule(HINSTANCE resources, const std::wstring& folder,
                       const std::wstring& temp_file);

// Loads "skin_core.dll" from |folder| by its full path (its own imports
// come from the system folder, see ui/win/skin_engine_loader.h). False when the run
// must end; a library that cannot be loaded is also told to the user with
// one message box, unless the run is |unattended| (nobody would click it:
// the run ends at once, the log says why).
[[nodiscard]] bool LoadSkinEngineFrom(const std::wstring& folder, bool unattended);

// Releases the pages, unloads the engine and deletes the setup module
// |folder| but a sub-folder "Application Data". Every worker thread must
// have ended.
void ShutDownSkinAndSetupModule(const std::wstring& folder);

}  // namespace zem::app
