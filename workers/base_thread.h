// CBaseThread: the base of every worker thread (extraction, packing,
// install, uninstall), and FinalWorker, the only way to make one.
//
// A worker is written as a body class deriving from CBaseThread (its Run and
// the members Run uses) and used as FinalWorker<Body>, e.g.
//   class CCompressDirBody : public CBaseThread { ... int32_t Run() override; };
//   using CCompressDir = FinalWorker<CCompressDirBody>;
// FinalWorker is final and its destructor stops the thread and waits for it
// before any part of the body is destroyed, so Run can never run on after
// the members it uses are gone. A body on its own is abstract (CBaseThread
// has a pure virtual only FinalWorker can override), so a worker cannot be
// made any other way.
//
// Threads: Start, Stop, WaitForEnd and destruction are called on the
// owner's thread (the user-interface thread in the installer); Run runs on
// the worker thread. Run begins only after Start has returned, and Start
// returns only after the worker has marked itself running (an event, no
// polling).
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
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <utility>

#include "base/win/critical_section.h"
#include "base/win/scoped_resource.h"

namespace zem::workers {

template <typename Body>
class FinalWorker;

class CBaseThread {
 public:
  // Results of Start and Stop.
  static constexpr int kOk = 0;
  static constexpr int kLockFailed = -1;
  static constexpr int kCreateFailed = -2;
  static constexpr int kNotRunning = -4;
  static constexpr int kAlreadyRunning = -5;

  CBaseThread(const CBaseThread&) = delete;
  CBaseThread& operator=(const CBaseThread&) = delete;

  // 0 started; -1 the start handshake could not be set up; -5 a thread of
  // this object is running; -2 the thread could not be created.
  [[nodiscard]] int Start();
  // 0 a running thread was stopped; -4 none was running.
  [[nodiscard]] int Stop();
  [[nodiscard]] bool IsRunning();
  // Waits up to |timeout_ms| (INFINITE allowed) for the thread of the
  // current (or last) run to end, handling messages sent to the calling
  // thread's windows meanwhile. True when it has ended, also when it ended
  // before the call, and when no thread was ever started.
  [[nodiscard]] bool WaitForEnd(DWORD timeout_ms);
  int32_t RunResult();
  [[nodiscard]] DWORD ThreadId() const { return thread_id_; }

 protected:
  CBaseThread();
  // By the time this runs FinalWorker has ended the thread.
  virtual ~CBaseThread();

  virtual int32_t Run() = 0;
  [[nodiscard]] bool StopRequested() const { return stop_requested_.load(); }
  // Called by Stop after setting the request; wake the worker if it waits.
  virtual void WakeForStop() {}

 private:
  template <typename Body>
  friend class FinalWorker;
  // A type only FinalWorker can name: no other class can override
  // MadeByFinalWorker, so every other class deriving from CBaseThread stays
  // abstract.
  struct FinalKey {};
  virtual void MadeByFinalWorker(FinalKey) = 0;
  // Stops a running thread and waits until it has left ThreadMain.
  void EndThread();

  static DWORD WINAPI ThreadMain(LPVOID self);

  DWORD thread_id_ = 0;
  // The thread of the current or last run. Owned by the owner's thread: it
  // stays open after the thread has ended (a thread handle stays signalled),
  // so that WaitForEnd also succeeds for a run that ended before the wait;
  // it is replaced by the next Start and closed by destruction.
  win::ScopedHandle thread_;
  win::CriticalSection state_lock_;
  int32_t run_result_ = 0;  // guarded by state_lock_
  bool running_ = false;    // guarded by state_lock_
  // Start handshake: the worker sets |started_| once it is marked running,
  // then waits for |go_|, which Start sets just before it returns. Both
  // auto-reset, made by the first Start.
  win::ScopedHandle started_;
  win::ScopedHandle go_;
  std::atomic<bool> stop_requested_{false};
};

// The usable form of a worker body (see the top of this file). Constructor
// arguments go to the body.
template <typename Body>
class FinalWorker final : public Body {
 public:
  template <typename... Args>
  explicit FinalWorker(Args&&... args) : Body(std::forward<Args>(args)...) {}
  ~FinalWorker() override { static_cast<CBaseThread*>(this)->EndThread(); }

 private:
  void MadeByFinalWorker(CBaseThread::FinalKey) final {}
};

}  // namespace zem::workers
