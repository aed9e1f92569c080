// Starting a child process: every program this system starts goes through
// StartChildProcess (regsvr32, msiexec, an earlier uninstaller, the
// uninstaller's copy and its clean-up, the client when the desktop shell
// cannot start it), so that each gets exactly the handles it is given and
// no other (an explicit inheritance list). Helpers that must be handed an
// open object rather than a name or an ID get it that way: the
// uninstaller's temporary copy a handle to its starter and to its folder,
// the copy's clean-up a pipe that tells it when the copy has ended.
//
// Threads: any.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/win/scoped_resource.h"

namespace zem::system {

struct ChildProcessStart {
  std::wstring application;   // full path of the program
  std::wstring command_line;  // the whole command line, program first
  std::wstring current_folder;
  // Handles the child inherits; each is made inheritable for the start
  // only. Empty: the child inherits nothing.
  std::vector<HANDLE> inherited;
  // The child's standard input (one of |inherited|), or null.
  HANDLE standard_input = nullptr;
  // An environment block (UTF-16, entries ending in a null, one more null
  // at the end), or empty for the caller's own.
  std::wstring environment;
  DWORD creation_flags = 0;
  bool hidden = false;  // its first window starts hidden (SW_HIDE)
};

// The start of |program| (a full path) with |arguments|: the command line is
// the quoted program, then the arguments.
ChildProcessStart ProgramStart(const std::wstring& program, const std::wstring& arguments = L"");

// Starts the child; true when it runs. |process| and |thread| (each may be
// null) receive the handles of the process and of its first thread; a
// caller that starts it suspended (CREATE_SUSPENDED) resumes the thread.
[[nodiscard]] bool StartChildProcess(const ChildProcessStart& start,
                                     zem::win::ScopedHandle* process = nullptr,
                                     zem::win::ScopedHandle* thread = nullptr);

// A second handle of the calling process to what |handle| names, with
// |access| (0: the same access), to hand to StartChildProcess; empty on
// failure. Works for the pseudo-handle GetCurrentProcess() too.
zem::win::ScopedHandle DuplicateForChild(HANDLE handle, DWORD access);

// Holds the program file |path| open for reading, shared for reading only,
// and its folder open without delete sharing, so that while held nobody can
// write, replace, rename or delete the file, nor rename its folder (nor, on
// Windows, a folder above it), and the system can still start it: a program
// that is checked and then started by its path is held this way from the
// check to the start. Empty when it cannot be held so (missing, or open for
// writing elsewhere); the Win32 code is traced.
struct PinnedProgram {
  zem::win::ScopedHandle file;
  zem::win::ScopedHandle folder;
  explicit operator bool() const { return file && folder; }
};
PinnedProgram PinProgramFile(const std::wstring& path);

// The caller's environment block with |entries| ("NAME=value") added, any
// earlier entry of the same names dropped.
std::wstring EnvironmentWith(const std::vector<std::wstring>& entries);

}  // namespace zem::system
