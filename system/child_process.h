// Starting a child process that inherits exactly the handles it is given
// and no other (an explicit inheritance list), for helpers that must be
// handed an open object rather than a name or an ID: the uninstaller's
// temporary copy gets a handle to its starter and to its folder, the
// copy's clean-up a pipe that tells it when the copy has ended.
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
};

// Starts the child; true when it runs. |process| receives its handle when
// given.
[[nodiscard]] bool StartChildProcess(const ChildProcessStart& start, zem::win::ScopedHandle* process = nullptr);

// A second handle of the calling process to what |handle| names, with
// |access| (0: the same access), to hand to StartChildProcess; empty on
// failure. Works for the pseudo-handle GetCurrentProcess() too.
zem::win::ScopedHandle DuplicateForChild(HANDLE handle, DWORD access);

// The caller's environment block with |entries| ("NAME=value") added, any
// earlier entry of the same names dropped.
std::wstring EnvironmentWith(const std::vector<std::wstring>& entries);

}  // namespace zem::system
