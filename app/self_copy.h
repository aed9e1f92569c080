// The uninstaller's temporary copy: "uninst.exe" cannot delete itself or
// the folder it runs from, so it copies itself as "Au_.exe" into a new
// work folder of its own (system/work_folder.h), runs the copy and ends;
// the copy waits for it to end, removes the installation, and finally has
// itself and that folder deleted.
//
// The copy is handed open objects, never names or IDs that another
// process could take over: a handle to its starter (the value is passed
// on the command line as text, see app/uninstall_command_line.h) and a
// handle to its folder, which keeps the folder from being renamed or
// replaced until the copy has ended.
//
// Threads: any; these are plain calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace zem::app {

inline constexpr wchar_t kUninstallerCopyName[] = L"Au_.exe";

// The running program's full path; empty on failure.
std::wstring OwnProgramPath();
// |path| up to its last backslash (without it).
std::wstring FolderOf(const std::wstring& path);

// Copies the running program to "<new work folder>\Au_.exe" and starts it
// with |arguments| and the copy mark for |install_folder|, inheriting a
// handle to this process and one to the folder. True when the copy is
// running; the caller may end then. False leaves nothing behind.
bool StartTemporaryCopy(const std::wstring& arguments, const std::wstring& install_folder);

// Waits up to |timeout_ms| for the original uninstaller, given as the
// value of the process handle it handed down (the copy mark), then closes
// that handle. True when it has ended; also when the value names no
// process handle (nothing to wait for; such a value is left alone).
bool WaitForOriginalEnd(uint32_t process_handle_value, DWORD timeout_ms);

// Has the running program's file deleted once the process has ended, and
// its folder too when that is a work folder (system::IsWorkFolderName)
// holding nothing else by then. A hidden command interpreter from the
// system folder does it: it waits on a pipe that only this process holds
// (end of file when the process has ended), then deletes, retrying for a
// bounded time with one-second pauses. The paths reach it through its
// environment, never through its command line or a script file, so any
// path the file system holds is taken as it is. When the interpreter cannot
// be started, the file and folder are marked for deletion at the next
// restart instead (which needs an administrator). Call last, right before
// the process ends.
void DeleteSelfAfterExit();

// The interpreter's command for DeleteSelfAfterExit, after "/s /c ": waits
// for the end of its standard input, then deletes the file named by
// %ZEM_CLEANUP_FILE% and, with |with_folder|, the folder named by
// %ZEM_CLEANUP_FOLDER%. Exposed for tests.
std::wstring CleanupCommand(bool with_folder);

}  // namespace zem::app
