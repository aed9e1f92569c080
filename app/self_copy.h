// The uninstaller's temporary copy: "uninst.exe" cannot delete itself or
// the folder it runs from, so it copies itself as "Au_.exe" into a new
// work folder of its own (system/work_folder.h) and runs the copy, which
// removes the installation. The original waits for the copy's verdict
// (its exit code, sent over a pipe) and ends with it, so that whoever ran
// uninst.exe learns how the removal went; the copy then waits for the
// original to end, removes uninst.exe and the folder when nothing else is
// left, and finally has itself and its work folder deleted.
//
// The copy is handed open objects, never names or IDs that another
// process could take over: a handle to its starter and the write end of
// the verdict pipe (their values are passed on the command line as text,
// see app/uninstall_command_line.h), and a handle to its folder, which
// keeps the folder from being renamed or replaced until the copy has
// ended. The copy keeps the first two from its own children
// (KeepFromChildren), so that the pipe ends with the copy.
//
// Threads: any; these are plain calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/win/scoped_resource.h"

namespace zem::app {

inline constexpr wchar_t kUninstallerCopyName[] = L"Au_.exe";

// The running program's full path; empty on failure.
std::wstring OwnProgramPath();
// |path| up to its last backslash (without it).
std::wstring FolderOf(const std::wstring& path);

// Copies the running program to "<new work folder>\Au_.exe" and starts it
// with |arguments| and the copy mark for |install_folder|, inheriting a
// handle to this process, one to the folder and the write end of the
// verdict pipe, whose read end comes back in |verdict|. True when the copy
// is running; the caller then waits for its verdict. False leaves nothing
// behind.
[[nodiscard]] bool StartTemporaryCopy(const std::wstring& arguments, const std::wstring& install_folder,
                                      zem::win::ScopedHandle* verdict);

// The original's side: waits, for as long as the copy runs, for the exit
// code the copy sends on |verdict|. Without one (the copy ended, or was
// ended, before it told), |fallback|.
[[nodiscard]] int ReceiveCopyVerdict(const zem::win::ScopedHandle& verdict, int fallback);

// The copy's side: sends |exit_code| on the inherited pipe whose handle
// value is |pipe_value| and closes it. Any other value (0, a mark written
// by hand) is left alone.
void SendVerdictToOriginal(uint32_t pipe_value, int exit_code);

// Makes the inherited handle |value| one that the copy's own children do
// not inherit (regsvr32, the clean-up), so that the pipe's end is the
// copy's end. Values that name no handle are left alone.
void KeepFromChildren(uint32_t value);

// Waits up to |timeout_ms| for the original uninstaller, given as the
// value of the process handle it handed down (the copy mark), then closes
// that handle. True when it has ended; also when the value names no
// process handle (nothing to wait for; such a value is left alone).
[[nodiscard]] bool WaitForOriginalEnd(uint32_t process_handle_value, DWORD timeout_ms);

// Has the running program's file deleted once the process has ended, and
// its folder too when that is a work folder (system::IsWorkFolderName)
// holding nothing else by then. A hidden command interpreter from the
// system folder does it: it waits on a pipe that only this process holds
// (end of file when the process has ended), then deletes, retrying for a
// bounded time (30 tries, one second apart). No path is ever written into
// its command line or a script: it runs in the folder above the work
// folder (or in the program's folder) and names only the plain names
// below it, so any path the file system holds works. When it cannot be
// started (a file name that is not plain, say), the file and folder are
// marked for deletion at the next restart instead (which needs an
// administrator). Call last, right before the process ends.
void DeleteSelfAfterExit();

// The clean-up of DeleteSelfAfterExit for |file| and, with |with_folder|,
// the folder that holds it (removed only when empty by then): starts the
// interpreter and hands back in |signal| the pipe's write end; the deleting
// begins once it is closed (by the process's end, or by a test). |helper|
// receives the interpreter's process when given. False, with nothing
// started, for a file or folder name that is not plain (letters, digits,
// "_", "-", "."), a folder above it too long to be a current folder, or no
// process.
[[nodiscard]] bool StartCleanup(const std::wstring& file, bool with_folder, zem::win::ScopedHandle* signal,
                  zem::win::ScopedHandle* helper);

// The interpreter's command (after "/s /c ") for |file_name| in the
// current folder or, with a |folder_name|, in that folder below it.
std::wstring CleanupCommand(const std::wstring& file_name, const std::wstring& folder_name,
                            const std::wstring& system_folder);

}  // namespace zem::app
