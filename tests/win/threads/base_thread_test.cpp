// CBaseThread and FinalWorker under real threads and windows; the lock.
#include "workers/base_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <type_traits>

#include "workers/compress_dir.h"
#include "protocol/win/setup_messages.h"
#include "base/win/critical_section.h"
#include "base/win/scoped_resource.h"
#include "tests/win/common/wait_for.h"
#include "tests/win/threads/test_support.h"

namespace zem::workers {

using namespace ::zem::protocol;  // the reports, their records and codes
namespace {

using test::PumpUntil;
using test::ReportWindow;

// A worker whose Run blocks on |release| (or ends at once when it is null)
// and notices a stop through WakeForStop.
class GatedBody : public CBaseThread {
 public:
  GatedBody() : release(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  win::ScopedHandle release;
  bool block = true;
  int32_t result = 7;
  std::atomic<bool> started_after_start_returned{false};
  std::atomic<bool> saw_stop{false};
  std::atomic<int> runs{0};
  std::atomic<int>* stopped_runs = nullptr;  // outlives the object

 protected:
  int32_t Run() override {
    // Start stores the thread id after creating the thread and before it
    // lets Run begin.
    started_after_start_returned = ThreadId() == ::GetCurrentThreadId();
    ++runs;
    if (block) ::WaitForSingleObject(release.Get(), INFINITE);
    saw_stop = StopRequested();
    if (stopped_runs && saw_stop) ++*stopped_runs;
    return result;
  }
  void WakeForStop() override { ::SetEvent(release.Get()); }
};
using GatedThread = FinalWorker<GatedBody>;

// Only FinalWorker makes a worker: a body on its own cannot be created.
static_assert(std::is_abstract_v<GatedBody>);
static_assert(std::is_abstract_v<CCompressDirBody>);
static_assert(!std::is_abstract_v<GatedThread>);

TEST(BaseThreadTest, StartStopResultsAndHandshake) {
  GatedThread thread;
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.Stop(), CBaseThread::kNotRunning);  // never started
  EXPECT_TRUE(thread.WaitForEnd(0));                   // nothing to wait for

  ASSERT_EQ(thread.Start(), CBaseThread::kOk);
  EXPECT_TRUE(thread.IsRunning());  // marked running before Start returned
  EXPECT_EQ(thread.Start(), CBaseThread::kAlreadyRunning);
  EXPECT_FALSE(thread.WaitForEnd(50));  // still blocked

  EXPECT_EQ(thread.Stop(), CBaseThread::kOk);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_TRUE(thread.saw_stop);
  EXPECT_TRUE(thread.started_after_start_returned);
  EXPECT_EQ(thread.runs, 1);  // the refused start changed nothing
  EXPECT_EQ(thread.RunResult(), 7);
  EXPECT_EQ(thread.Stop(), CBaseThread::kNotRunning);
}

TEST(BaseThreadTest, WaitForEndAlsoAfterTheThreadEnded) {
  GatedThread thread;
  thread.block = false;
  thread.result = -3;
  ASSERT_EQ(thread.Start(), CBaseThread::kOk);
  ASSERT_TRUE(test::WaitFor([&] { return !thread.IsRunning(); }, 60000, 1));
  EXPECT_TRUE(thread.WaitForEnd(0));  // ended before the wait began
  EXPECT_TRUE(thread.WaitForEnd(INFINITE));
  EXPECT_EQ(thread.RunResult(), -3);
  EXPECT_FALSE(thread.saw_stop);

  // The object runs again once idle; the stop request of an earlier run is
  // gone.
  thread.result = 11;
  thread.block = true;
  ::ResetEvent(thread.release.Get());
  ASSERT_EQ(thread.Start(), CBaseThread::kOk);
  EXPECT_FALSE(thread.WaitForEnd(20));
  ::SetEvent(thread.release.Get());
  EXPECT_TRUE(thread.WaitForEnd(INFINITE));
  EXPECT_FALSE(thread.saw_stop);
  EXPECT_EQ(thread.RunResult(), 11);
  EXPECT_EQ(thread.runs, 2);
}

// A body whose Run reads a member of the body after the stop: the worker
// must have ended before that member is destroyed.
class MemberReadingBody : public GatedBody {
 public:
  explicit MemberReadingBody(std::atomic<int>* read_after_destruction)
      : read_after_destruction_(read_after_destruction) {}
  ~MemberReadingBody() override { alive_ = false; }

 protected:
  int32_t Run() override {
    GatedBody::Run();
    ::Sleep(20);  // gives a destruction that did not wait the chance to run on
    if (!alive_) ++*read_after_destruction_;
    return 0;
  }

 private:
  std::atomic<bool> alive_{true};
  std::atomic<int>* read_after_destruction_;
};

TEST(BaseThreadTest, DestructionEndsTheWorkerBeforeTheBodyGoes) {
  std::atomic<int> stopped_runs{0};
  std::atomic<int> read_after_destruction{0};
  auto thread = std::make_unique<FinalWorker<MemberReadingBody>>(&read_after_destruction);
  thread->stopped_runs = &stopped_runs;
  ASSERT_EQ(thread->Start(), CBaseThread::kOk);
  thread.reset();  // returns only once Run has noticed the stop and ended
  EXPECT_EQ(stopped_runs, 1);
  EXPECT_EQ(read_after_destruction, 0);
}

// A worker that sends one report to a window of the owner's thread and then
// waits to be stopped.
class SendingBody : public CBaseThread {
 public:
  explicit SendingBody(HWND target)
      : target_(target), release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  std::atomic<int32_t> handled{-1};
  std::atomic<bool> stopped_after_send{false};

 protected:
  int32_t Run() override {
    handled = protocol::SendSetupMsg(target_, protocol::kMsgExtractFile, 0, L"blocked.bin");
    ::WaitForSingleObject(release_.Get(), INFINITE);
    stopped_after_send = StopRequested();
    return 0;
  }
  void WakeForStop() override { ::SetEvent(release_.Get()); }

 private:
  HWND target_;
  win::ScopedHandle release_;
};
using SendingThread = FinalWorker<SendingBody>;

bool SentMessagePending() {
  return (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
}

TEST(BaseThreadTest, StopHandlesMessagesSentByTheWorkerMeanwhile) {
  ReportWindow window;
  ASSERT_NE(window.hwnd(), nullptr);
  window.on_report = [](const test::Report&) { return 1; };
  SendingThread thread(window.hwnd());
  ASSERT_EQ(thread.Start(), CBaseThread::kOk);
  // Without pumping, wait until the worker is blocked in its send to us.
  ASSERT_TRUE(test::WaitFor(&SentMessagePending, 20000, 1));

  EXPECT_EQ(thread.Stop(), CBaseThread::kOk);  // would deadlock without handling the send
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_TRUE(window.reports[0].sent);
  EXPECT_EQ(window.reports[0].text, L"blocked.bin");
  EXPECT_EQ(thread.handled, 1);
  EXPECT_TRUE(thread.stopped_after_send);
}

TEST(BaseThreadTest, WaitForEndHandlesSentMessages) {
  ReportWindow window;
  window.on_report = [](const test::Report&) { return 0; };
  SendingThread thread(window.hwnd());
  ASSERT_EQ(thread.Start(), CBaseThread::kOk);
  // The worker blocks in its send until we handle it inside the wait; then
  // it waits for a stop, so the bounded wait runs out.
  EXPECT_FALSE(thread.WaitForEnd(200));
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(thread.handled, 0);
  EXPECT_EQ(thread.Stop(), CBaseThread::kOk);
}

// Run stopping its own thread: only the request is set, no self-wait.
class SelfStoppingBody : public CBaseThread {
 public:
  std::atomic<int> stop_result{1};
  std::atomic<bool> saw_stop{false};

 protected:
  int32_t Run() override {
    stop_result = Stop();
    saw_stop = StopRequested();
    return 0;
  }
};
using SelfStoppingThread = FinalWorker<SelfStoppingBody>;

TEST(BaseThreadTest, StopFromTheWorkerItselfDoesNotWaitForItself) {
  SelfStoppingThread thread;
  ASSERT_EQ(thread.Start(), CBaseThread::kOk);
  ASSERT_TRUE(thread.WaitForEnd(20000));
  EXPECT_EQ(thread.stop_result, CBaseThread::kOk);
  EXPECT_TRUE(thread.saw_stop);
}

struct LockShared {
  win::CriticalSection lock;
  long counter = 0;
};

DWORD WINAPI CountUnderLock(LPVOID param) {
  auto* shared = static_cast<LockShared*>(param);
  for (int i = 0; i < 2000; ++i) {
    win::AutoLock guard(shared->lock);
    long value = shared->counter;
    if (i % 100 == 0) ::Sleep(0);
    shared->counter = value + 1;
  }
  return 0;
}

TEST(CriticalSectionTest, GuardsAcrossThreads) {
  LockShared shared;
  win::ScopedHandle a(::CreateThread(nullptr, 0, CountUnderLock, &shared, 0, nullptr));
  win::ScopedHandle b(::CreateThread(nullptr, 0, CountUnderLock, &shared, 0, nullptr));
  ASSERT_TRUE(a.IsValid() && b.IsValid());
  HANDLE both[] = {a.Get(), b.Get()};
  ASSERT_EQ(::WaitForMultipleObjects(2, both, TRUE, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(shared.counter, 4000);
}

}  // namespace
}  // namespace zem::workers
