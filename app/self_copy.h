// The uninstaller's temporary copy: "uninst.exe" cannot delete itself or
// the folder it runs from, so it copies itself to the temporary folder as
// "Au_.exe", runs the copy and ends; the copy waits for it to end, removes
// the installation, and finally has itself deleted.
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

// Copies the running program to "<temp>\Au_.exe" (replacing a stale copy)
// and starts it with |copy_arguments|. True when the copy is running; the
// caller may end then.
bool StartTemporaryCopy(const std::wstring& copy_arguments);

// Waits up to |timeout_ms| for the process |process_id| to end. True when it
// has ended (or no longer exists).
bool WaitForProcessEnd(uint32_t process_id, DWORD timeout_ms);

// Has the running program's file deleted once the process has ended: a
// hidden command interpreter removes it (and itself) as soon as the file is
// free, and the file is also marked for deletion at the next restart in
// case that cannot run. Call last, right before the process ends.
void DeleteSelfAfterExit();

}  // namespace zem::app
