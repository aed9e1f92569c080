// ThreadChecker (base/win/thread_checker.h): which thread it belongs to, and
// ZEM_CHECK_THREAD as a build without NDEBUG compiles it: silent on the
// owning thread, ending the process with a trace on any other.
//
// The test builds are release builds, so this file compiles the debug form
// of the check itself.
#ifdef NDEBUG
#undef NDEBUG
#endif

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "base/win/thread_checker.h"

namespace zem::win {
namespace {

template <typename F>
void OnOtherThread(F&& body) {
  std::thread thread(std::forward<F>(body));
  thread.join();
}

TEST(ThreadChecker, BelongsToTheThreadThatMadeIt) {
  ThreadChecker here;
  EXPECT_TRUE(here.CalledOnValidThread());
  EXPECT_EQ(here.thread_id(), ::GetCurrentThreadId());

  bool valid_elsewhere = true;
  DWORD made_on = 0;
  bool valid_where_made = false;
  OnOtherThread([&] {
    valid_elsewhere = here.CalledOnValidThread();
    ThreadChecker there;
    made_on = there.thread_id();
    valid_where_made = there.CalledOnValidThread();
    here = there;  // a copy still belongs to the thread that made the original
  });
  EXPECT_FALSE(valid_elsewhere);
  EXPECT_TRUE(valid_where_made);
  EXPECT_NE(made_on, ::GetCurrentThreadId());
  EXPECT_EQ(here.thread_id(), made_on);
  EXPECT_FALSE(here.CalledOnValidThread());
}

// What a page does at its entry points.
class Owned {
 public:
  int Touch() {
    ZEM_CHECK_THREAD(thread_);
    return ++touches_;
  }

 private:
  ThreadChecker thread_;
  int touches_ = 0;
};

TEST(ThreadCheckerDeathTest, TheDebugCheckPassesOnTheOwnerAndEndsTheProcessElsewhere) {
  Owned owned;
  EXPECT_EQ(owned.Touch(), 1);
  EXPECT_EQ(owned.Touch(), 2);
  EXPECT_DEATH(OnOtherThread([&] { owned.Touch(); }), "Touch: called on thread \\d+, belongs to thread \\d+");
  EXPECT_EQ(owned.Touch(), 3);  // this process went on
}

}  // namespace
}  // namespace zem::win
