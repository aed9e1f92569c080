#include "base/win/timer_helper.h"

#include "base/win/critical_section.h"

#include <set>

namespace zem::win {
namespace {

// Helpers whose timer runs. The timer procedure only calls helpers found
// here, so a late timer message cannot reach a helper that is gone.
struct RunningTimers {
  CriticalSection lock;
  std::set<const CTimerHelper*> helpers;
};

RunningTimers& Running() {
  static RunningTimers* running = new RunningTimers;  // lives for the process
  return *running;
}

}  // namespace

CTimerHelper::~CTimerHelper() {
  if (timer_window_) KillTimer();
}

int CTimerHelper::SetTimer(UINT milliseconds) {
  if (!timer_window_) return 0;
  {
    AutoLock guard(Running().lock);
    Running().helpers.insert(this);
  }
  if (::SetTimer(timer_window_, TimerId(), milliseconds, &CTimerHelper::TimerProc) == 0) {
    running_ = false;
    AutoLock guard(Running().lock);
    Running().helpers.erase(this);
    return 0;
  }
  running_ = true;
  return 1;
}

void CTimerHelper::KillTimer() {
  {
    AutoLock guard(Running().lock);
    Running().helpers.erase(this);
  }
  if (running_ && timer_window_) ::KillTimer(timer_window_, TimerId());
  running_ = false;
}

void CTimerHelper::BindTimerWindow(HWND window) {
  if (running_ && window != timer_window_) KillTimer();
  timer_window_ = window;
}

void CALLBACK CTimerHelper::TimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
  DeliverTimer(window, id);
}

void CTimerHelper::DeliverTimer(HWND window, UINT_PTR id) {
  CTimerHelper* helper = reinterpret_cast<CTimerHelper*>(id);
  {
    AutoLock guard(Running().lock);
    if (Running().helpers.count(helper) == 0) return;
  }
  if (!helper->running_ || helper->timer_window_ != window) return;
  helper->OnTimer();
}

}  // namespace zem::win
