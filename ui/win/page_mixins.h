// Mixins that pages add after their page_base2 part: a window timer that
// calls back into the page (base/win/timer_helper.h), and the lock a page
// holds while it handles one setup message.
//
// Threads: CTimerHelper is used on the user-interface thread only (window
// timers are delivered by that thread's message loop). CMutexHelperBase's
// lock may be taken from any thread and is re-entrant on the same thread.
#pragma once

#include <windows.h>

#include "base/win/critical_section.h"
#include "base/win/timer_helper.h"

namespace zem::ui {

// The window timer of base/win/timer_helper.h.
using ::zem::win::CTimerHelper;

// One critical section per page: created with the page, deleted with it.
class CMutexHelperBase {
 public:
  CMutexHelperBase(const CMutexHelperBase&) = delete;
  CMutexHelperBase& operator=(const CMutexHelperBase&) = delete;

  // Take it with zem::win::AutoLock for the whole handling of one message.
  zem::win::CriticalSection& PageLock() { return page_lock_; }

 protected:
  CMutexHelperBase() = default;
  ~CMutexHelperBase() = default;

 private:
  zem::win::CriticalSection page_lock_;
};

}  // namespace zem::ui
