// The one in-process lock: CriticalSection (re-entrant on its owning
// thread), taken only through AutoLock, which holds it from construction to
// destruction:
//   win::AutoLock guard(lock_);
// AutoLock is [[nodiscard]]: a guard made and dropped at once (a statement
// like "win::AutoLock{lock_};") draws a warning.
#pragma once

#include <windows.h>

namespace zem::win {

class CriticalSection {
 public:
  CriticalSection() { ::InitializeCriticalSection(&section_); }
  ~CriticalSection() { ::DeleteCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

 private:
  friend class AutoLock;
  CRITICAL_SECTION section_;
};

class [[nodiscard]] AutoLock {
 public:
  explicit AutoLock(CriticalSection& lock) : lock_(lock) { ::EnterCriticalSection(&lock_.section_); }
  ~AutoLock() { ::LeaveCriticalSection(&lock_.section_); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  CriticalSection& lock_;
};

}  // namespace zem::win
