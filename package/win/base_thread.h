// CBaseThread: the base of every worker thread (extraction, packing,
// install, uninstall), and CMutexObj, the owner of an unnamed mutex.
//
// Threads: Start, Stop, WaitForEnd and destruction are called on the
// owner's thread (the user-interface thread in the installer); Run runs on
// the worker thread. Run begins only after Start has returned, and Start
// returns only after the worker has marked itself running.
//
// Stopping is cooperative: Stop sets the stop request, calls WakeForStop so
// that a worker blocked in its own wait (a paused extraction) notices it,
// and waits for the thread to end while still handling messages sent to the
// calling thread's windows, so that a worker blocked in SendMessage to that
// thread cannot deadlock it. Run must check StopRequested() between steps.
//
// Stop must not be called from the handler of a report that this worker
// sent (the worker waits for that handler to return); from anywhere else on
// the owner's thread it is safe, also while the worker is blocked sending.
// Stop called on the worker thread itself only sets the request.
//
// A derived class must call Stop() in its own destructor (the base
// destructor stops the thread too, but by then the derived part, which Run
// uses, is gone).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/win/scoped_resource.h"

namespace zem::package {

// Owns one unnamed mutex. Lock/Unlock through MutexGuard.
class CMutexObj {
 public:
  CMutexObj() = default;
  CMutexObj(const CMutexObj&) = delete;
  CMutexObj& operator=(const CMutexObj&) = delete;
  bool Create();  // true when the mutex exists afterwards
  bool Exists() const { return mutex_.IsValid(); }
  void Lock();
  void Unlock();

 private:
  win::ScopedHandle mutex_;
};

class MutexGuard {
 public:
  explicit MutexGuard(CMutexObj& mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexGuard() { mutex_.Unlock(); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  CMutexObj& mutex_;
};

class CBaseThread {
 public:
  // Results of Start and Stop.
  static constexpr int kOk = 0;
  static constexpr int kLockFailed = -1;
  static constexpr int kCreateFailed = -2;
  static constexpr int kNotRunning = -4;
  static constexpr int kAlreadyRunning = -5;

  CBaseThread();
  virtual ~CBaseThread();
  CBaseThread(const CBaseThread&) = delete;
  CBaseThread& operator=(const CBaseThread&) = delete;

  // 0 started; -1 a lock could not be created; -5 a thread of this object
  // is running; -2 the thread could not be created.
  int Start();
  // 0 a running thread was stopped; -4 none was running.
  int Stop();
  bool IsRunning();
  // Waits up to |timeout_ms| (INFINITE allowed) for the thread of the
  // current (or last) run to end, handling messages sent to the calling
  // thread's windows meanwhile. True when it has ended, also when it ended
  // before the call, and when no thread was ever started.
  bool WaitForEnd(DWORD timeout_ms);
  int32_t RunResult();
  DWORD ThreadId() const { return thread_id_; }

 protected:
  virtual int32_t Run() = 0;
  bool StopRequested() const { return stop_requested_.load(); }
  // Called by Stop after setting the request; wake the worker if it waits.
  virtual void WakeForStop() {}

 private:
  static DWORD WINAPI ThreadMain(LPVOID self);

  DWORD thread_id_ = 0;
  // The thread of the current or last run. Owned by the owner's thread: it
  // stays open after the thread has ended (a thread handle stays signalled),
  // so that WaitForEnd also succeeds for a run that ended before the wait;
  // it is replaced by the next Start and closed by destruction.
  win::ScopedHandle thread_;
  int32_t run_result_ = 0;  // guarded by state_lock_
  bool running_ = false;    // guarded by state_lock_
  CMutexObj state_lock_;
  CMutexObj start_gate_;    // held by Start while the thread is created
  CMutexObj run_lock_;      // held by the worker thread while it lives
  bool locks_created_ = false;
  std::atomic<bool> stop_requested_{false};
};

}  // namespace zem::package
