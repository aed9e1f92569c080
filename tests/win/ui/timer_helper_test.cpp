// CTimerHelper with real window timers, and CMutexHelperBase.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "test_window.h"
#include "ui/win/page_mixins.h"

namespace zem::ui {
namespace {

using testing::PumpUntil;
using testing::RecordingWindow;

// Records every tick (which helper got it) in a shared log.
class RecordingTimer : public CTimerHelper {
 public:
  // The log is borrowed and must outlive the helper, so the tests declare it first.
  explicit RecordingTimer(std::vector<const CTimerHelper*>* log) : log_(log) {}
  ~RecordingTimer() = default;
  void OnTimer() override {
    log_->push_back(this);
    ++ticks;
  }
  int ticks = 0;

 private:
  std::vector<const CTimerHelper*>* log_;
};

int CountOf(const std::vector<const CTimerHelper*>& log, const CTimerHelper* helper) {
  int count = 0;
  for (const CTimerHelper* h : log) count += h == helper;
  return count;
}

TEST(TimerHelper, EachTimerCallsItsOwnHelper) {
  RecordingWindow window;
  std::vector<const CTimerHelper*> log;
  RecordingTimer first(&log);
  RecordingTimer second(&log);

  EXPECT_EQ(first.SetTimer(10), 0);  // no window bound yet
  EXPECT_FALSE(first.TimerRunning());

  // Two helpers on the same window: only the timer ID tells them apart.
  first.BindTimerWindow(window.hwnd());
  second.BindTimerWindow(window.hwnd());
  EXPECT_NE(first.TimerId(), second.TimerId());
  // The ID is the address of the CTimerHelper part, hence the cast: in a class with several bases,
  // such as StandInTimerPage, that part can lie at another address than the object.
  EXPECT_EQ(first.TimerId(), reinterpret_cast<UINT_PTR>(static_cast<CTimerHelper*>(&first)));
  EXPECT_EQ(first.SetTimer(10), 1);
  EXPECT_EQ(second.SetTimer(15), 1);

  // Window timers tick only while this thread dispatches messages, so the test has to pump.
  ASSERT_TRUE(PumpUntil([&] { return first.ticks >= 3 && second.ticks >= 3; }));
  EXPECT_EQ(CountOf(log, &first), first.ticks);
  EXPECT_EQ(CountOf(log, &second), second.ticks);

  // Stopping one leaves the other running.
  first.KillTimer();
  EXPECT_FALSE(first.TimerRunning());
  int first_ticks = first.ticks;
  // Counted from the ticks already seen, since the first wait may end with more than three: from 5
  // the target is 8. Three periods of 15 ms give a 10 ms timer time to show that it still runs.
  int target = second.ticks + 3;
  ASSERT_TRUE(PumpUntil([&] { return second.ticks >= target; }));
  EXPECT_EQ(first.ticks, first_ticks);
  second.KillTimer();
}

// Calls DeliverTimer directly instead of pumping. The period of 60000 ms only marks the helper as
// running, so the count moves from 0 to 1 by the one delivery that matches both window and running
// timer.
TEST(TimerHelper, TicksForStoppedOrForeignTimersReachNoHelper) {
  RecordingWindow window;
  RecordingWindow other;
  std::vector<const CTimerHelper*> log;
  RecordingTimer helper(&log);
  helper.BindTimerWindow(window.hwnd());

  // Never started, then started, then stopped.
  CTimerHelper::DeliverTimer(window.hwnd(), helper.TimerId());
  EXPECT_EQ(helper.ticks, 0);
  ASSERT_EQ(helper.SetTimer(60000), 1);
  CTimerHelper::DeliverTimer(window.hwnd(), helper.TimerId());
  EXPECT_EQ(helper.ticks, 1);
  CTimerHelper::DeliverTimer(other.hwnd(), helper.TimerId());  // not its window
  EXPECT_EQ(helper.ticks, 1);
  CTimerHelper::DeliverTimer(window.hwnd(), 0x1234);  // no helper there
  helper.KillTimer();
  CTimerHelper::DeliverTimer(window.hwnd(), helper.TimerId());
  EXPECT_EQ(helper.ticks, 1);
}

TEST(TimerHelper, DestructionKillsTheBoundTimer) {
  RecordingWindow window;
  std::vector<const CTimerHelper*> log;
  // Copied out in the block because the ID can't be asked of a helper that is gone.
  UINT_PTR id = 0;
  {
    RecordingTimer helper(&log);
    helper.BindTimerWindow(window.hwnd());
    ASSERT_EQ(helper.SetTimer(60000), 1);
    id = helper.TimerId();
  }
  // The system timer is gone: killing it again fails.
  EXPECT_FALSE(::KillTimer(window.hwnd(), id));
  // The ID is now the address of a destroyed object, so delivery must find that no such helper
  // exists before using it as one.
  CTimerHelper::DeliverTimer(window.hwnd(), id);
  EXPECT_TRUE(log.empty());
}

TEST(TimerHelper, RebindingStopsTheTimerOnTheOldWindow) {
  RecordingWindow first_window;
  RecordingWindow second_window;
  std::vector<const CTimerHelper*> log;
  RecordingTimer helper(&log);
  helper.BindTimerWindow(first_window.hwnd());
  ASSERT_EQ(helper.SetTimer(60000), 1);
  // Rebinding doesn't carry the timer over: the helper is stopped until SetTimer is called again.
  // Its ID stays the same, which lets the check below look for the old timer on the first window.
  helper.BindTimerWindow(second_window.hwnd());
  EXPECT_FALSE(helper.TimerRunning());
  EXPECT_FALSE(::KillTimer(first_window.hwnd(), helper.TimerId()));
  EXPECT_EQ(helper.TimerWindow(), second_window.hwnd());
}

class LockedPage : public CMutexHelperBase {
 public:
  LockedPage() = default;
  ~LockedPage() = default;
};

// Shared with the thread but kept on the test's stack, so the thread must end before the test
// returns.
struct LockProbe {
  LockedPage* page;
  HANDLE started;
  LONG entered;
};

// Signals before it asks for the lock and sets entered only once it has it, so the test can tell a
// waiting thread from one not yet running.
DWORD WINAPI TakeLock(void* param) {
  auto* probe = static_cast<LockProbe*>(param);
  ::SetEvent(probe->started);
  zem::win::AutoLock guard(probe->page->PageLock());
  ::InterlockedExchange(&probe->entered, 1);
  return 0;
}

TEST(MutexHelper, TheLockIsReentrantAndExcludesOtherThreads) {
  LockedPage page;
  LockProbe probe{&page, ::CreateEventW(nullptr, TRUE, FALSE, nullptr), 0};
  zem::win::ScopedHandle started(probe.started);
  zem::win::ScopedHandle thread;
  {
    zem::win::AutoLock outer(page.PageLock());
    {
      zem::win::AutoLock inner(page.PageLock());  // same thread: re-entrant
    }
    // Started with the lock already held, so the thread can't get it first.
    thread.Reset(::CreateThread(nullptr, 0, &TakeLock, &probe, 0, nullptr));
    ASSERT_TRUE(thread);
    ASSERT_EQ(::WaitForSingleObject(started.Get(), INFINITE), WAIT_OBJECT_0);
    // While this thread holds the lock the other one cannot get in.
    EXPECT_EQ(::WaitForSingleObject(thread.Get(), 100), static_cast<DWORD>(WAIT_TIMEOUT));
    // Exchanging 0 for 0 changes nothing; it is an atomic read while the thread may still write.
    EXPECT_EQ(::InterlockedCompareExchange(&probe.entered, 0, 0), 0);
  }
  // The block above has released the outer lock; waiting inside it would never end.
  ASSERT_EQ(::WaitForSingleObject(thread.Get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(probe.entered, 1);
}

}  // namespace
}  // namespace zem::ui
