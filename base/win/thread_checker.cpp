/*
 * Reports a call on the wrong thread to the trace, stderr and the debugger, then ends the process
 * with exit code 3. The message is cut to fit its fixed buffer.
 */
#include "base/win/thread_checker.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/utf.h"
#include "base/win/trace.h"

namespace zem::win {

void ThreadCheckFailed(const ThreadChecker& checker, const char* function, const char* file, int line) {
  char text[512];
  std::snprintf(text, sizeof(text), "called on thread %lu, belongs to thread %lu (%s:%d)",
                static_cast<unsigned long>(::GetCurrentThreadId()),
                static_cast<unsigned long>(checker.thread_id()), file ? file : "?", line);
  Trace(function, Utf8ToWide(text));
  std::fprintf(stderr, "%s: %s\n", function ? function : "?", text);
  std::fflush(stderr);
  ::OutputDebugStringA(text);
  // At once, without the runtime's abort message box or a debugger break.
  ::TerminateProcess(::GetCurrentProcess(), 3);
  // TerminateProcess is declared as returning, so this call keeps the [[noreturn]] promise.
  std::_Exit(3);
}

}  // namespace zem::win
