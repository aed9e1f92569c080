#include "package/win/base_thread.h"

namespace zem::package {

namespace {

// Waits for |handle| up to |timeout_ms| while handling the messages that
// other threads send to this thread's windows (a worker blocked in
// SendMessage to us could otherwise never finish). Posted messages stay in
// the queue. True when the handle was signalled.
bool WaitHandlingSentMessages(HANDLE handle, DWORD timeout_ms) {
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    DWORD remaining = INFINITE;
    if (timeout_ms != INFINITE) {
      ULONGLONG elapsed = ::GetTickCount64() - start;
      remaining = elapsed >= timeout_ms ? 0 : static_cast<DWORD>(timeout_ms - elapsed);
    }
    DWORD result =
        ::MsgWaitForMultipleObjectsEx(1, &handle, remaining, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (result == WAIT_OBJECT_0) return true;
    if (result == WAIT_OBJECT_0 + 1) {
      // Peeking delivers every pending sent message; nothing is removed.
      MSG msg;
      ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      continue;
    }
    return false;  // timeout or failure
  }
}

}  // namespace

bool CMutexObj::Create() {
  if (!mutex_.IsValid()) mutex_.Reset(::CreateMutexW(nullptr, FALSE, nullptr));
  return mutex_.IsValid();
}

void CMutexObj::Lock() {
  if (mutex_.IsValid()) ::WaitForSingleObject(mutex_.Get(), INFINITE);
}

void CMutexObj::Unlock() {
  if (mutex_.IsValid()) ::ReleaseMutex(mutex_.Get());
}

CBaseThread::CBaseThread() = default;

CBaseThread::~CBaseThread() {
  Stop();
  // Run has returned; wait for the thread to leave the wrapper, which still
  // touches this object's locks.
  if (thread_.IsValid()) ::WaitForSingleObject(thread_.Get(), INFINITE);
}

int CBaseThread::Start() {
  if (!locks_created_) {
    if (!state_lock_.Create() || !start_gate_.Create() || !run_lock_.Create()) return kLockFailed;
    locks_created_ = true;
  }
  {
    MutexGuard state(state_lock_);
    if (running_) return kAlreadyRunning;
  }
  MutexGuard gate(start_gate_);
  // The last run's Run has returned; its thread may still be leaving the
  // wrapper. Let it go before its handle is replaced.
  if (thread_.IsValid()) {
    ::WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
  }
  stop_requested_ = false;
  DWORD id = 0;
  HANDLE thread = ::CreateThread(nullptr, 0, &CBaseThread::ThreadMain, this, 0, &id);
  if (thread == nullptr) return kCreateFailed;
  thread_.Reset(thread);
  thread_id_ = id;
  for (;;) {
    {
      MutexGuard state(state_lock_);
      if (running_) break;
    }
    ::Sleep(1);
  }
  return kOk;  // releasing the gate lets the thread begin Run
}

int CBaseThread::Stop() {
  if (!locks_created_) return kNotRunning;
  {
    MutexGuard state(state_lock_);
    if (!running_) return kNotRunning;
  }
  stop_requested_ = true;
  WakeForStop();
  if (::GetCurrentThreadId() == thread_id_) return kOk;  // Run asked to stop itself
  WaitHandlingSentMessages(thread_.Get(), INFINITE);
  return kOk;
}

bool CBaseThread::IsRunning() {
  if (!locks_created_) return false;
  MutexGuard state(state_lock_);
  return running_;
}

bool CBaseThread::WaitForEnd(DWORD timeout_ms) {
  if (!thread_.IsValid()) return true;
  if (::GetCurrentThreadId() == thread_id_) return false;
  if (WaitHandlingSentMessages(thread_.Get(), timeout_ms)) return true;
  // The run has ended once Run returned and its result is stored, even if
  // the thread is still leaving the wrapper.
  return !IsRunning();
}

int32_t CBaseThread::RunResult() {
  if (!locks_created_) return run_result_;
  MutexGuard state(state_lock_);
  return run_result_;
}

DWORD WINAPI CBaseThread::ThreadMain(LPVOID param) {
  CBaseThread* self = static_cast<CBaseThread*>(param);
  MutexGuard run(self->run_lock_);
  {
    MutexGuard state(self->state_lock_);
    self->running_ = true;
  }
  { MutexGuard gate(self->start_gate_); }  // waits until Start has returned
  int32_t result = self->Run();
  {
    MutexGuard state(self->state_lock_);
    self->run_result_ = result;
    self->running_ = false;
  }
  return 0;
}

}  // namespace zem::package
