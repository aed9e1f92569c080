// CTimerHelper: a window timer that calls back into its owner (a page, the
// tray icon).
//
// Threads: the user-interface thread only (window timers are delivered by
// that thread's message loop).
#pragma once

#include <windows.h>

namespace zem::win {

// A window timer bound to one window. The timer ID is the helper's own
// address; the timer procedure finds the helper by that ID and calls its
// OnTimer. Only helpers with a running timer are reachable that way: a timer
// message that is still in the queue after its helper stopped the timer or
// was destroyed is dropped, never delivered to freed memory.
//
// The table holds SetTimer, KillTimer and OnTimer in this order; the helper
// is never deleted through its own type (pages are deleted through
// page_base2), hence the protected destructor.
class CTimerHelper {
 public:
  CTimerHelper(const CTimerHelper&) = delete;
  CTimerHelper& operator=(const CTimerHelper&) = delete;

  // Starts (or restarts with the new period) the timer on the bound window.
  // Returns 1 when the timer runs, 0 when no window is bound or the system
  // refused the timer.
  virtual int SetTimer(UINT milliseconds);
  // Stops the timer; harmless when it does not run.
  virtual void KillTimer();
  // Called on every tick, on the user-interface thread.
  virtual void OnTimer() = 0;

  // Binds the timer to |window| (null until a page sets it). A timer that
  // runs on another window is stopped first.
  void BindTimerWindow(HWND window);
  HWND TimerWindow() const { return timer_window_; }
  bool TimerRunning() const { return running_; }

  // The timer ID this helper uses.
  UINT_PTR TimerId() const { return reinterpret_cast<UINT_PTR>(this); }

  // What the timer procedure does with a tick of timer |id| on |window|:
  // calls OnTimer of the helper at that address when that helper's timer
  // runs on |window|; otherwise nothing.
  static void DeliverTimer(HWND window, UINT_PTR id);

 protected:
  CTimerHelper() = default;
  // Kills the timer when a window is bound.
  ~CTimerHelper();

 private:
  static void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

  HWND timer_window_ = nullptr;
  bool running_ = false;
};

}  // namespace zem::win
