// Machine probes and process control: the running client, processes by
// name, the VC runtime, child programs (regsvr32, msiexec, the client),
// the product's build.ini, and the temporary and per-user folders.
//
// Free functions without shared state; failures are results (false or an
// empty string), nothing shows a message or retries. They run on the
// calling thread: the user-interface thread of the pages, or the install
// and uninstall workers (RegisterComDll, UnregisterComDll).
//
// Command lines built here quote their program path, and system programs
// are started by their full path in the system folder, never through the
// search path.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/win/scoped_resource.h"

namespace zem::system {

// True when the client runs: its mutex "ZEM_mtx_corvane" exists. Then the
// process id of a top-level window titled "ZEM" goes to |process_id| when
// there is one (otherwise |process_id| keeps the caller's value). The
// installer never keeps the mutex.
[[nodiscard]] bool IsClientRunning(DWORD* process_id);

// True when a process whose executable name equals |name| (ASCII letters
// compared without case) exists; its id goes to |process_id| (may be
// null). False for a null name.
[[nodiscard]] bool FindProcessByName(const wchar_t* name, DWORD* process_id);

// Terminates (exit code 0) every process whose executable name, with
// leading and trailing spaces removed, equals |name| exactly
// (case-sensitive). Processes that cannot be opened are skipped; nothing
// waits for the ends.
void KillProcessesByName(const wchar_t* name);

// Terminates the first "ZEM-Guard.exe" process (exit code 0xFFFFFFFF).
// True when one was terminated.
[[nodiscard]] bool KillGuardProcess();

// The five uninstall keys under HKLM whose non-empty "DisplayVersion"
// means that the VC runtime is installed, in probing order.
extern const wchar_t* const kVcRuntimeProductKeys[5];

// True when one of kVcRuntimeProductKeys opens with read and write access
// and holds a non-empty "DisplayVersion".
[[nodiscard]] bool IsVcRuntimeInstalled();

// Starts "<system folder>\msiexec.exe" /quiet /i "<package>"; |*process|
// receives msiexec's process. True when msiexec could be started.
[[nodiscard]] bool StartVcRuntimeInstall(const wchar_t* package_path, win::ScopedHandle* process);

// Starts |program| (a full path) with |arguments|, no inherited handles,
// default start-up information. With |wait| waits for the end without time
// limit. True when the process was created.
[[nodiscard]] bool LaunchProcess(const std::wstring& program, const std::wstring& arguments, bool wait);

// |text| in double quotes: the form of a program path or argument in a
// command line.
std::wstring QuoteCommandLineArgument(const std::wstring& text);

// Starts "<system folder>\regsvr32.exe" /s "<dll>" (/u /s to unregister)
// hidden, without waiting. True when regsvr32 could be started: a DLL that
// then fails to register still gives true. False for a null or empty path.
[[nodiscard]] bool RegisterComDll(const wchar_t* dll_path);
[[nodiscard]] bool UnregisterComDll(const wchar_t* dll_path);
// The same, handing the regsvr32 process to |process|, for a caller that must know when regsvr32 is
// done with the DLL, e.g. before deleting it.
[[nodiscard]] bool RegisterComDll(const wchar_t* dll_path, win::ScopedHandle* process);
[[nodiscard]] bool UnregisterComDll(const wchar_t* dll_path, win::ScopedHandle* process);

// The folder of the system programs of this process's bitness, as they
// really lie (SystemProgramFolder: SysWOW64 for the 32-bit build on
// 64-bit Windows, so its regsvr32 is the 32-bit one that registers its
// 32-bit COM DLLs), without trailing backslash; empty on failure.
std::wstring GetSystemFolder();

// Free bytes (all of them, not only the caller's quota) of |drive| ("C:"),
// through GetDiskFreeSpaceExW looked up at run time; false when it is
// missing or fails. The wizard's free-space check and the "/DIR=" check.
[[nodiscard]] bool ReadFreeDiskBytes(const std::wstring& drive, uint64_t* free_bytes);

// The temporary path of the process followed by "setupmodule"; empty when
// the temporary path cannot be read.
std::wstring GetTempSetupModuleFolder();

// The per-user roaming application-data folder + "\ZEM"; empty when the
// shell cannot give the application-data folder. Only a name: the folder is
// not created (its callers only remove things from it, and a removal must
// not leave the product's data folder behind).
std::wstring GetProductDataFolder();

}  // namespace zem::system
