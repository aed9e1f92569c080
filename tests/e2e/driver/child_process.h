// The program a driver run starts and watches.
//
// ChildProcess owns the process and thread handles of one program started
// with CreateProcessW. It is move-only; destruction closes the handles but
// leaves the program running (the harness ends what is left over).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/win/scoped_resource.h"

namespace zem::e2e {

// One argument quoted so that CommandLineToArgvW (and the C runtime) give
// it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument);

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&&) = default;
  ChildProcess& operator=(ChildProcess&&) = default;

  // Starts |program| with |arguments| (each quoted as needed) in |folder|
  // (empty: the driver's own current folder). False with |error| naming the
  // Win32 error when it cannot be started.
  static bool Start(const std::wstring& program, const std::vector<std::wstring>& arguments,
                    const std::wstring& folder, ChildProcess* child, std::wstring* error);
  // The same with the command line |program| (quoted as needed), a blank
  // and |tail| as it is: switches as a package manager or a shell hands
  // them over, quotes inside words included.
  static bool StartWithTail(const std::wstring& program, const std::wstring& tail, const std::wstring& folder,
                            ChildProcess* child, std::wstring* error);

  bool IsValid() const { return process_.IsValid(); }
  DWORD id() const { return id_; }
  HANDLE handle() const { return process_.Get(); }
  const std::wstring& program() const { return program_; }

  // Waits up to |timeout_ms| for the program to end; true with its exit
  // code when it did.
  bool WaitForExit(DWORD timeout_ms, DWORD* exit_code) const;

 private:
  static bool StartCommandLine(const std::wstring& program, const std::wstring& command_line,
                               const std::wstring& folder, ChildProcess* child, std::wstring* error);

  zem::win::ScopedHandle process_;
  zem::win::ScopedHandle thread_;
  DWORD id_ = 0;
  std::wstring program_;
};

// A Win32 error code as "text (code)".
std::wstring DescribeError(DWORD code);

}  // namespace zem::e2e
