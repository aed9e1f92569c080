// A critical section owner and the guard through which it is taken.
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

// Holds the section from construction to destruction.
class AutoLock {
 public:
  explicit AutoLock(CriticalSection& lock) : lock_(lock) { ::EnterCriticalSection(&lock_.section_); }
  ~AutoLock() { ::LeaveCriticalSection(&lock_.section_); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  CriticalSection& lock_;
};

}  // namespace zem::win
