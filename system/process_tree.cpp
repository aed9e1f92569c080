/*
 * Follows a started program and the processes it starts through a job object. Start creates the
 * job, starts the process suspended, assigns it and only then resumes it. Running asks the job how
 * many processes are active and falls back to the process handle; WaitForEnd repeats Running until
 * nothing runs or the time is up. A null job_ is what reduces all of this to the one process.
 */
#include "system/process_tree.h"

#include <algorithm>

#include "base/win/trace.h"
#include "system/child_process.h"

namespace zem::system {

bool ProcessTree::Start(const std::wstring& program, const std::wstring& arguments) {
  job_.Reset(::CreateJobObjectW(nullptr, nullptr));
  ChildProcessStart start = ProgramStart(program, arguments);
  start.creation_flags = CREATE_SUSPENDED;
  win::ScopedHandle thread;
  if (!StartChildProcess(start, &process_, &thread)) {
    job_.Reset();
    return false;
  }
  // In the job before its first instruction, so that every process it
  // starts is in the job too.
  if (job_ && !::AssignProcessToJobObject(job_.Get(), process_.Get())) {
    win::TraceLastError(__func__, L"no job: following the started process only");
    job_.Reset();
  }
  ::ResumeThread(thread.Get());
  return true;
}

bool ProcessTree::Running() const {
  if (!process_) return false;
  if (job_) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    if (::QueryInformationJobObject(job_.Get(), JobObjectBasicAccountingInformation, &accounting,
                                    sizeof(accounting), nullptr)) {
      return accounting.ActiveProcesses != 0;
    }
  }
  return ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

bool ProcessTree::WaitForEnd(DWORD timeout_ms) const {
  const ULONGLONG start = ::GetTickCount64();
  // The started process first (a wait on its handle), then the rest of the
  // tree by polling the job.
  HANDLE handles[] = {process_.Get()};
  for (;;) {
    if (!Running()) return true;
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    if (elapsed >= timeout_ms) return false;
    const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(timeout_ms - elapsed, 100));
    // An ended process leaves its handle signalled, so waiting on it again would return at once
    // and make the loop spin. From then on the wait has no handles, just the message queue and the
    // slice. The message result is WAIT_OBJECT_0 plus the handle count, hence 0 then and 1 before.
    const bool process_done = ::WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0;
    DWORD result = process_done
                       ? ::MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_SENDMESSAGE)
                       : ::MsgWaitForMultipleObjects(1, handles, FALSE, slice, QS_SENDMESSAGE);
    if (result == WAIT_OBJECT_0 + (process_done ? 0u : 1u)) {
      // PeekMessageW itself delivers the pending sent messages to their window procedures; nothing
      // is removed from the queue, so msg goes unread.
      MSG msg;
      ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }
}

}  // namespace zem::system
