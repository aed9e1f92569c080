// The SetupMsg helpers: delivery only to existing windows, each record
// marked with how it travelled, posted records freed by the receiver (and
// only those), "handled" read back after a sent 104.
#include "protocol/win/setup_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

#include "base/win/scoped_resource.h"
#include "tests/win/threads/test_support.h"

namespace zem::workers {

using namespace ::zem::protocol;  // the reports, their records and codes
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
  EXPECT_TRUE(PostSetupMsgUntilQueued(window.hwnd(), kMsgExtractEnded, 1, L""));
  test::DrainMessages();
  ASSERT_EQ(window.reports.size(), 3u);
  EXPECT_EQ(window.reports[2].code, kMsgExtractEnded);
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
  EXPECT_FALSE(PostSetupMsgUntilQueued(gone, kMsgExtractEnded, 1, L""));  // no wait for a window that is gone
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

// A page sends reports to its own window (the one-click page does, for 109,
// 110, 111 and 113): SendMessage is then a plain call on the same thread.
// The receiver must leave the record to the sender, which reads "handled"
// from it after the handler and then frees it, once.
TEST(SetupMessagesTest, ASendFromTheReceivingWindowsOwnThreadIsFreedOnceBySender) {
  ReportWindow window;
  window.on_report = [](const test::Report&) { return 1; };
  const long live_before = LiveSetupMsgCount();
  for (int32_t code : {kMsgDllRegistered, kMsgDllUnregistered, kMsgShortcutCreated,
                       kMsgFileRemoved, kMsgExtractFile}) {
    window.reports.clear();
    // The handler runs inside this call; the record is still the sender's
    // afterwards ("handled" is read from it for 104).
    const int32_t handled = SendSetupMsg(window.hwnd(), code, 0, L"self");
    EXPECT_EQ(handled, code == kMsgExtractFile ? 1 : 0) << code;
    ASSERT_EQ(window.reports.size(), 1u) << code;
    EXPECT_TRUE(window.reports[0].sent) << code;
    EXPECT_EQ(LiveSetupMsgCount(), live_before) << code;  // freed once, by the sender
  }
}

TEST(SetupMessagesTest, RecordsKnowHowTheyTravelledAndTheReceiverFreesOnlyPostedOnes) {
  ReportWindow window;
  std::vector<SetupMsgDelivery> seen;
  window.on_report = [&](const test::Report& report) {
    seen.push_back(report.sent ? SetupMsgDelivery::kSent : SetupMsgDelivery::kPosted);
    return 0;
  };
  const long live_before = LiveSetupMsgCount();
  ASSERT_TRUE(PostSetupMsg(window.hwnd(), kMsgExtractStarted, 1, L""));
  EXPECT_EQ(LiveSetupMsgCount(), live_before + 1);  // queued, the receiver's now
  test::DrainMessages();
  EXPECT_EQ(LiveSetupMsgCount(), live_before);  // freed by the receiver
  EXPECT_EQ(SendAcrossThreads(window.hwnd(), kMsgExtractFile, 0), 0);
  EXPECT_EQ(LiveSetupMsgCount(), live_before);
  EXPECT_EQ(seen, (std::vector<SetupMsgDelivery>{SetupMsgDelivery::kPosted, SetupMsgDelivery::kSent}));

  // The receiving owner on its own: frees a posted record, never a sent one,
  // and hands the record on when moved.
  SetupMsg* posted = NewSetupMsg();
  SetupMsg* sent = NewSetupMsg();
  ASSERT_TRUE(posted && sent);
  posted->delivery = SetupMsgDelivery::kPosted;
  sent->delivery = SetupMsgDelivery::kSent;
  {
    ReceivedSetupMsg a(reinterpret_cast<WPARAM>(posted));
    ReceivedSetupMsg b(reinterpret_cast<WPARAM>(sent));
    ReceivedSetupMsg moved(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(moved.get(), posted);
    EXPECT_EQ(b->delivery, SetupMsgDelivery::kSent);
    EXPECT_FALSE(ReceivedSetupMsg(0));
  }
  EXPECT_EQ(LiveSetupMsgCount(), live_before + 1);  // only the sent one is left
  FreeSetupMsg(sent);
  EXPECT_EQ(LiveSetupMsgCount(), live_before);
}

}  // namespace
}  // namespace zem::workers
