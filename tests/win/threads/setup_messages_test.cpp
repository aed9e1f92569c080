// The SetupMsg helpers: delivery only to existing windows, posted records
// owned by the receiver, "handled" read back after a sent 104.
#include "workers/setup_messages.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/win/scoped_resource.h"
#include "tests/win/threads/test_support.h"

namespace zem::workers {
namespace {

using test::ReportWindow;

struct SendJob {
  HWND window;
  int32_t code;
  int32_t value;
  std::atomic<int32_t> handled{-1};
};

DWORD WINAPI SendFromWorker(LPVOID param) {
  auto* job = static_cast<SendJob*>(param);
  job->handled = SendSetupMsg(job->window, job->code, job->value, L"file.dll");
  return 0;
}

// Sends from a second thread (as workers do) while this thread pumps.
int32_t SendAcrossThreads(HWND window, int32_t code, int32_t value) {
  SendJob job{window, code, value};
  win::ScopedHandle thread(::CreateThread(nullptr, 0, SendFromWorker, &job, 0, nullptr));
  EXPECT_TRUE(thread.IsValid());
  EXPECT_TRUE(test::PumpUntil(
      [&] { return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0; }));
  return job.handled;
}

TEST(SetupMessagesTest, PostedReportsReachAnExistingWindowOnly) {
  ReportWindow window;
  ASSERT_NE(window.hwnd(), nullptr);
  EXPECT_TRUE(PostSetupMsg(window.hwnd(), kMsgExtractStarted, 1, L""));
  EXPECT_TRUE(PostSetupMsg(window.hwnd(), kMsgPackFile, 42, L"name.txt"));
  EXPECT_FALSE(PostSetupMsg(nullptr, kMsgExtractEnded, 1, L""));
  test::DrainMessages();
  ASSERT_EQ(window.reports.size(), 2u);
  EXPECT_EQ(window.reports[0].code, kMsgExtractStarted);
  EXPECT_EQ(window.reports[0].value, 1);
  EXPECT_TRUE(window.reports[0].text.empty());
  EXPECT_FALSE(window.reports[0].sent);
  EXPECT_EQ(window.reports[1].code, kMsgPackFile);
  EXPECT_EQ(window.reports[1].value, 42);
  EXPECT_EQ(window.reports[1].text, L"name.txt");

  HWND gone = window.hwnd();
  window.Destroy();
  EXPECT_FALSE(PostSetupMsg(gone, kMsgExtractEnded, 1, L""));
  EXPECT_EQ(SendSetupMsg(gone, kMsgExtractFile, 0, L"x"), 0);
}

TEST(SetupMessagesTest, SentReportsReturnHandledFor104Only) {
  ReportWindow window;
  window.on_report = [](const test::Report& report) { return report.value == 0 ? 1 : 0; };
  struct Case {
    int32_t code;
    int32_t value;
    int32_t expected_handled;
  } cases[] = {
      {kMsgExtractFile, 0, 1},      // failed write, receiver asks for a retry
      {kMsgExtractFile, 1, 0},      // written: nothing to retry
      {kMsgDllRegistered, 0, 0},    // other codes never carry "handled" back
      {kMsgRegistryWritten, 0, 0},
  };
  for (const Case& c : cases) {
    window.reports.clear();
    EXPECT_EQ(SendAcrossThreads(window.hwnd(), c.code, c.value), c.expected_handled) << c.code;
    ASSERT_EQ(window.reports.size(), 1u);
    EXPECT_TRUE(window.reports[0].sent);
    EXPECT_EQ(window.reports[0].code, c.code);
    EXPECT_EQ(window.reports[0].text, L"file.dll");
  }
}

TEST(SetupMessagesTest, DeliveryTable) {
  for (int32_t code : {100, 101, 102, 103, 105, 106, 108, 110, 112}) {
    EXPECT_TRUE(IsPostedCode(code)) << code;
  }
  for (int32_t code : {104, 107, 109, 111, 113, 114}) EXPECT_FALSE(IsPostedCode(code)) << code;
  EXPECT_EQ(WM_SETUP_MSG, 2024u);
  EXPECT_EQ(WM_SETUP_CMD, 2025u);
}

}  // namespace
}  // namespace zem::workers
