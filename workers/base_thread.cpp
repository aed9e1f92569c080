#include "workers/base_thread.h"

namespace zem::workers {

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

CBaseThread::CBaseThread() = default;

CBaseThread::~CBaseThread() = default;

void CBaseThread::EndThread() {
  static_cast<void>(Stop());  // -4 when no thread runs: nothing to stop
  // Run has returned; wait for the thread to leave ThreadMain, which still
  // touches this object's state.
  if (thread_.IsValid()) ::WaitForSingleObject(thread_.Get(), INFINITE);
}

int CBaseThread::Start() {
  if (!started_.IsValid()) started_.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!go_.IsValid()) go_.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!started_.IsValid() || !go_.IsValid()) return kLockFailed;
  {
    win::AutoLock state(state_lock_);
    if (running_) return kAlreadyRunning;
  }
  // The last run's Run has returned; its thread may still be leaving
  // ThreadMain. Let it go before its handle is replaced.
  if (thread_.IsValid()) {
    ::WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
  }
  stop_requested_ = false;
  ::ResetEvent(started_.Get());
  ::ResetEvent(go_.Get());
  DWORD id = 0;
  HANDLE thread = ::CreateThread(nullptr, 0, &CBaseThread::ThreadMain, this, 0, &id);
  if (thread == nullptr) return kCreateFailed;
  thread_.Reset(thread);
  thread_id_ = id;
  ::WaitForSingleObject(started_.Get(), INFINITE);  // the worker is marked running
  ::SetEvent(go_.Get());  // Run begins as Start returns
  return kOk;
}

int CBaseThread::Stop() {
  {
    win::AutoLock state(state_lock_);
    if (!running_) return kNotRunning;
  }
  stop_requested_ = true;
  WakeForStop();
  if (::GetCurrentThreadId() == thread_id_) return kOk;  // Run asked to stop itself
  WaitHandlingSentMessages(thread_.Get(), INFINITE);
  return kOk;
}

bool CBaseThread::IsRunning() {
  win::AutoLock state(state_lock_);
  return running_;
}

bool CBaseThread::WaitForEnd(DWORD timeout_ms) {
  if (!thread_.IsValid()) return true;
  if (::GetCurrentThreadId() == thread_id_) return false;
  if (WaitHandlingSentMessages(thread_.Get(), timeout_ms)) return true;
  // The run has ended once Run returned and its result is stored, even if
  // the thread is still leaving ThreadMain.
  return !IsRunning();
}

int32_t CBaseThread::RunResult() {
  win::AutoLock state(state_lock_);
  return run_result_;
}

DWORD WINAPI CBaseThread::ThreadMain(LPVOID param) {
  CBaseThread* self = static_cast<CBaseThread*>(param);
  {
    win::AutoLock state(self->state_lock_);
    self->running_ = true;
  }
  ::SetEvent(self->started_.Get());
  ::WaitForSingleObject(self->go_.Get(), INFINITE);  // until Start returns
  int32_t result = self->Run();
  {
    win::AutoLock state(self->state_lock_);
    self->run_result_ = result;
    self->running_ = false;
  }
  return 0;
}

}  // namespace zem::workers
