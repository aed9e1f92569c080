// ThreadChecker: remembers the thread it was made on and tells whether the
// current thread is that one.
//
// For objects that belong to one thread (the pages, on the user-interface
// thread): the object holds a checker and its entry points say
// ZEM_CHECK_THREAD(checker). In builds without NDEBUG a call on another
// thread traces "called on thread X, belongs to thread Y" with the place
// and ends the process at once (abort, no debugger break); in release
// builds the check is compiled out and costs nothing. The checker itself
// works in every build, so code and tests may ask CalledOnValidThread().
#pragma once

#include <windows.h>

namespace zem::win {

class ThreadChecker {
 public:
  ThreadChecker() : thread_id_(::GetCurrentThreadId()) {}

  [[nodiscard]] bool CalledOnValidThread() const { return ::GetCurrentThreadId() == thread_id_; }
  DWORD thread_id() const { return thread_id_; }

 private:
  DWORD thread_id_;
};

// Traces where a call came from the wrong thread and ends the process.
[[noreturn]] void ThreadCheckFailed(const ThreadChecker& checker, const char* function, const char* file,
                                    int line);

}  // namespace zem::win

#ifndef NDEBUG
#define ZEM_CHECK_THREAD(checker)                                                  \
  ((checker).CalledOnValidThread()                                                 \
       ? static_cast<void>(0)                                                      \
       : ::zem::win::ThreadCheckFailed((checker), __func__, __FILE__, __LINE__))
#else
#define ZEM_CHECK_THREAD(checker) static_cast<void>(0)
#endif
