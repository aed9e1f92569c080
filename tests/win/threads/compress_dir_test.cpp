// CCompressDir under Wine: real threads, windows, sent and posted reports.
#include "workers/compress_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "protocol/win/setup_messages.h"
#include "base/file_system.h"
#include "base/utf.h"
#include "base/win/scoped_resource.h"
#include "tests/win/common/wait_for.h"
#include "tests/win/threads/test_support.h"

namespace zem::workers {

using namespace ::zem::protocol;  // the reports, their records and codes
namespace {

using package::ExtractStatus;
using test::Report;
using test::ReportWindow;

std::string Bytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>((i % 7 == 0) ? 'a' + (state >> 28) : state >> 24);
  }
  return bytes;
}

std::wstring Join(const std::wstring& folder, const std::wstring& relative) {
  // Catalog paths start with a backslash.
  return relative.empty() || relative[0] != L'\\' ? folder + L"\\" + relative : folder + relative;
}

// One line per report: "CODE VALUE TEXT" and how it came (P posted, S sent).
std::vector<std::string> Lines(const std::vector<Report>& reports) {
  std::vector<std::string> lines;
  for (const Report& r : reports) {
    lines.push_back(std::to_string(r.code) + " " + std::to_string(r.value) + " " +
                    WideToUtf8(r.text) + (r.sent ? " S" : " P"));
  }
  return lines;
}

std::string Line(int code, int value, const std::wstring& text, bool sent) {
  return std::to_string(code) + " " + std::to_string(value) + " " + WideToUtf8(text) +
         (sent ? " S" : " P");
}

bool SentMessagePending() {
  return (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
}

// A source tree, its package, and folders for the runs.
class CompressDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = work_.Join(L"src");
    destination_ = work_.Join(L"out\\nested");
    temp_file_ = work_.Join(L"temp.bin");
  }

  void AddFile(const std::wstring& relative, const std::string& bytes) {
    std::wstring path = Join(source_, relative);
    for (size_t slash = path.find(L'\\', work_.path().size() + 1); slash != std::wstring::npos;
         slash = path.find(L'\\', slash + 1)) {
      ::CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    }
    ASSERT_TRUE(test::WriteBytes(path, bytes));
    contents_[relative] = bytes;
  }

  void BuildTree() {
    AddFile(L"top.txt", "a file at the top, written after every folder");
    AddFile(L"a\\one.bin", Bytes(30000, 1));
    AddFile(L"a\\empty.txt", "");
    AddFile(L"a\\b\\deep.txt", "deep inside");
    AddFile(L"c\\two.txt", Bytes(777, 2));
    AddFile(L".hidden\\skipped.txt", "never packed");
    contents_.erase(L".hidden\\skipped.txt");
  }

  void BuildFlat(int count) {
    for (int i = 1; i <= count; ++i) {
      AddFile(L"f" + std::to_wstring(i) + L".txt", Bytes(1000 + i, i));
    }
  }

  void Pack() {
    ::CreateDirectoryW(work_.Join(L"pkg").c_str(), nullptr);
    package_ = test::BuildPackage(source_, work_.Join(L"pkg"));
    ASSERT_TRUE(package_.ok);
    walk_ = test::FilesInWalkOrder(package_.catalog);
    ASSERT_FALSE(walk_.empty());
  }

  int StartExtract(CCompressDirBody& worker, HWND window) {
    worker.SetTempFile(temp_file_);
    return worker.StartExtract(package_.bytes(), package_.size(), package_.catalog, destination_,
                               window);
  }

  // Pumps until the worker ended, then takes the reports still queued.
  void RunToEnd(CCompressDirBody& worker) {
    ASSERT_TRUE(test::PumpUntil([&] { return !worker.IsRunning(); }));
    ASSERT_TRUE(worker.WaitForEnd(60000));
    test::DrainMessages();
  }

  std::vector<std::string> ExpectedFileReports() const {
    std::vector<std::string> lines;
    for (const auto& entry : walk_) {
      if (entry.length != 0) lines.push_back(Line(protocol::kMsgExtractFile, 1, entry.name, true));
    }
    return lines;
  }

  void ExpectExtracted(const std::wstring& folder) {
    for (const auto& [relative, bytes] : contents_) {
      std::string got;
      if (bytes.empty()) {
        EXPECT_FALSE(test::Exists(Join(folder, relative))) << WideToUtf8(relative);
        continue;
      }
      ASSERT_TRUE(test::ReadBytes(Join(folder, relative), &got)) << WideToUtf8(relative);
      EXPECT_EQ(got, bytes) << WideToUtf8(relative);
    }
  }

  test::ScratchFolder work_{L"zem_threads"};
  std::wstring source_, destination_, temp_file_;
  std::map<std::wstring, std::string> contents_;
  test::BuiltPackage package_;
  std::vector<test::WalkEntry> walk_;
};

// A worker that counts how often the walk reached its pause gate and can
// be held at the first gate, before the pause is looked at: HoldFirstGate()
// before the start, then WaitAtFirstGate() and ReleaseFirstGate().
class ObservedBody : public CCompressDirBody {
 public:
  std::atomic<int> gates{0};

  void HoldFirstGate() {
    at_first_gate_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    release_first_gate_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  }
  bool WaitAtFirstGate() {
    return ::WaitForSingleObject(at_first_gate_.Get(), 60000) == WAIT_OBJECT_0;
  }
  void ReleaseFirstGate() { ::SetEvent(release_first_gate_.Get()); }

 protected:
  void WaitWhilePaused() override {
    if (++gates == 1 && release_first_gate_) {
      ::SetEvent(at_first_gate_.Get());
      ::WaitForSingleObject(release_first_gate_.Get(), INFINITE);
    }
    CCompressDirBody::WaitWhilePaused();
  }
  void WakeForStop() override {
    if (release_first_gate_) ReleaseFirstGate();
    CCompressDirBody::WakeForStop();
  }

 private:
  win::ScopedHandle at_first_gate_;
  win::ScopedHandle release_first_gate_;
};
using ObservedCompressDir = FinalWorker<ObservedBody>;

// Pumps for |ms| milliseconds: time for a worker that is not held to go on.
void PumpFor(DWORD ms) {
  const ULONGLONG start = ::GetTickCount64();
  test::PumpUntil([&] { return ::GetTickCount64() - start >= ms; });
}

TEST_F(CompressDirTest, ExtractionReportsEveryFileInWalkOrder) {
  BuildTree();
  Pack();
  ReportWindow window;
  CCompressDir worker;
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  RunToEnd(worker);

  // 103 and 105 are posted, the 104s sent. A sent message is handled before
  // posted ones still queued, so only the 104s' order among themselves and
  // the 105 at the end are fixed.
  std::vector<std::string> lines = Lines(window.reports);
  std::vector<std::string> sent, posted;
  for (size_t i = 0; i < window.reports.size(); ++i) {
    (window.reports[i].sent ? sent : posted).push_back(lines[i]);
  }
  EXPECT_EQ(sent, ExpectedFileReports());
  EXPECT_EQ(posted, (std::vector<std::string>{Line(103, 1, L"", false), Line(105, 1, L"", false)}));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), Line(105, 1, L"", false));
  EXPECT_EQ(sent.size(), 4u);  // top, one.bin, deep, two; not the empty file

  ExpectExtracted(destination_);
  EXPECT_FALSE(test::Exists(destination_ + L"\\.hidden"));
  EXPECT_TRUE(test::Exists(destination_ + L"\\a\\b"));
  EXPECT_FALSE(test::Exists(temp_file_));
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kSucceeded);
  EXPECT_EQ(worker.LastExtract().files_written, 4u);
}

TEST_F(CompressDirTest, PackingReportsEveryFileThenContentsThenEnd) {
  BuildTree();
  ReportWindow window;
  CCompressDir worker;
  worker.SetTempFile(temp_file_);
  const std::wstring catalog = work_.Join(L"packed.xml");
  const std::wstring data = work_.Join(L"packed.dat");
  ASSERT_EQ(worker.StartPack(source_, catalog, data, window.hwnd()), CBaseThread::kOk);
  RunToEnd(worker);
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kSucceeded);

  std::string catalog_text;
  ASSERT_TRUE(test::ReadBytes(catalog, &catalog_text));
  std::vector<std::string> expected = {Line(100, 1, L"", false)};
  for (const auto& entry : test::FilesInWalkOrder(catalog_text)) {
    expected.push_back(Line(101, static_cast<int>(entry.length), entry.name, false));
  }
  expected.push_back(Line(106, 1, L"", false));
  expected.push_back(Line(102, 1, L"", false));
  EXPECT_EQ(Lines(window.reports), expected);
  EXPECT_EQ(expected.size(), 1u + 5u + 2u);  // five files, the hidden folder left out
  EXPECT_FALSE(test::Exists(temp_file_));

  // The package extracts back to the source, through the same worker.
  package_.ok = test::ReadBytes(data, &package_.data);
  package_.catalog = catalog_text;
  window.reports.clear();
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  RunToEnd(worker);
  ExpectExtracted(destination_);
}

TEST_F(CompressDirTest, FailedRunsReportZero) {
  BuildFlat(1);
  Pack();
  struct Case {
    const char* name;
    std::string catalog;
    std::string data;
    ExtractStatus status;
  } cases[] = {
      {"corrupt stream", package_.catalog, "not a data stream", ExtractStatus::kDecodeFailed},
      {"catalog does not parse", "<catalog><p n=", package_.data, ExtractStatus::kCatalogInvalid},
  };
  for (const Case& c : cases) {
    ReportWindow window;
    CCompressDir worker;
    worker.SetTempFile(temp_file_);
    ASSERT_EQ(worker.StartExtract(reinterpret_cast<const uint8_t*>(c.data.data()),
                                  static_cast<uint32_t>(c.data.size()), c.catalog, destination_,
                                  window.hwnd()),
              CBaseThread::kOk);
    RunToEnd(worker);
    EXPECT_EQ(Lines(window.reports),
              (std::vector<std::string>{Line(103, 1, L"", false), Line(105, 0, L"", false)}))
        << c.name;
    EXPECT_EQ(worker.LastExtract().status, c.status) << c.name;
    EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kFailed) << c.name;
    EXPECT_FALSE(test::Exists(temp_file_)) << c.name;
  }

  // Packing a folder that is not there, or no folder at all: start, then
  // the failed end.
  for (const std::wstring& source : {work_.Join(L"missing"), std::wstring()}) {
    ReportWindow window;
    CCompressDir worker;
    worker.SetTempFile(temp_file_);
    ASSERT_EQ(worker.StartPack(source, work_.Join(L"m.xml"), work_.Join(L"m.dat"), window.hwnd()),
              CBaseThread::kOk);
    RunToEnd(worker);
    EXPECT_EQ(Lines(window.reports),
              (std::vector<std::string>{Line(100, 1, L"", false), Line(102, 0, L"", false)}));
    EXPECT_FALSE(test::Exists(work_.Join(L"m.dat")));
  }
}

TEST_F(CompressDirTest, PackingPausesAndStopsLikeExtraction) {
  BuildFlat(3);
  ReportWindow window;
  ObservedCompressDir worker;
  worker.HoldFirstGate();
  worker.SetTempFile(temp_file_);
  ASSERT_EQ(worker.StartPack(source_, work_.Join(L"s.xml"), work_.Join(L"s.dat"), window.hwnd()),
            CBaseThread::kOk);
  ASSERT_TRUE(worker.WaitAtFirstGate());
  worker.Pause();
  worker.ReleaseFirstGate();
  PumpFor(300);
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_EQ(worker.gates, 1);
  EXPECT_EQ(worker.Stop(), CBaseThread::kOk);
  test::DrainMessages();
  // Held before the first file, then stopped: the start report only.
  EXPECT_EQ(Lines(window.reports), (std::vector<std::string>{Line(100, 1, L"", false)}));
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kStopped);
  EXPECT_FALSE(test::Exists(temp_file_));
  EXPECT_FALSE(test::Exists(work_.Join(L"s.dat")));
}

// A file held open without sharing: retried while the receiver asks, and
// written once the holder lets go; skipped when the receiver does not ask.
TEST_F(CompressDirTest, FailedWritesAreRetriedOnlyWhenTheReceiverAsks) {
  AddFile(L"retry.txt", Bytes(5000, 3));
  AddFile(L"skip.txt", Bytes(6000, 4));
  AddFile(L"free.txt", Bytes(100, 5));
  Pack();
  ASSERT_TRUE(CreateFolderTree(destination_));
  auto hold = [&](const wchar_t* name) {
    return win::ScopedHandleOrInvalid(::CreateFileW((destination_ + L"\\" + name).c_str(),
                                               GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
  };
  win::ScopedHandleOrInvalid retry_holder = hold(L"retry.txt");
  win::ScopedHandleOrInvalid skip_holder = hold(L"skip.txt");
  ASSERT_TRUE(retry_holder.IsValid() && skip_holder.IsValid());

  ReportWindow window;
  int retry_failures = 0;
  window.on_report = [&](const Report& report) -> int32_t {
    if (report.code != protocol::kMsgExtractFile || report.value != 0) return 0;
    if (report.text != L"retry.txt") return 0;  // skip.txt: leave handled at 0
    if (++retry_failures == 2) retry_holder.Reset();  // the user closed the program
    return 1;
  };
  CCompressDir worker;
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  RunToEnd(worker);

  std::vector<std::string> retry_lines, skip_lines;
  for (const Report& r : window.reports) {
    if (r.text == L"retry.txt") retry_lines.push_back(Line(r.code, r.value, r.text, r.sent));
    if (r.text == L"skip.txt") skip_lines.push_back(Line(r.code, r.value, r.text, r.sent));
  }
  EXPECT_EQ(retry_lines, (std::vector<std::string>{Line(104, 0, L"retry.txt", true),
                                                   Line(104, 0, L"retry.txt", true),
                                                   Line(104, 1, L"retry.txt", true)}));
  EXPECT_EQ(skip_lines, (std::vector<std::string>{Line(104, 0, L"skip.txt", true)}));
  skip_holder.Reset();
  std::string got;
  ASSERT_TRUE(test::ReadBytes(destination_ + L"\\retry.txt", &got));
  EXPECT_EQ(got, contents_[L"retry.txt"]);
  ASSERT_TRUE(test::ReadBytes(destination_ + L"\\skip.txt", &got));
  EXPECT_TRUE(got.empty());  // never written by the worker
  ASSERT_TRUE(test::ReadBytes(destination_ + L"\\free.txt", &got));
  EXPECT_EQ(got, contents_[L"free.txt"]);
  EXPECT_EQ(worker.LastExtract().files_failed, 1u);
  EXPECT_EQ(window.reports.back().code, protocol::kMsgExtractEnded);
  EXPECT_EQ(window.reports.back().value, 1);
}

TEST_F(CompressDirTest, PauseBetweenFilesHoldsTheNextFileUntilResume) {
  BuildFlat(3);
  Pack();
  ReportWindow window;
  ObservedCompressDir worker;
  window.on_report = [&](const Report& report) -> int32_t {
    if (report.code == protocol::kMsgExtractFile && report.text == walk_[0].name) worker.Pause();
    return 0;
  };
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  ASSERT_TRUE(test::PumpUntil([&] { return worker.gates >= 2; }));
  test::DrainMessages();
  // Held at the gate before the second file: it is neither written nor
  // reported, and the worker is still running.
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_FALSE(test::Exists(Join(destination_, walk_[1].relative)));
  int file_reports = 0;
  for (const Report& r : window.reports) file_reports += r.code == protocol::kMsgExtractFile;
  EXPECT_EQ(file_reports, 1);

  worker.Resume();
  RunToEnd(worker);
  file_reports = 0;
  for (const Report& r : window.reports) file_reports += r.code == protocol::kMsgExtractFile;
  EXPECT_EQ(file_reports, 3);
  EXPECT_EQ(window.reports.back().code, protocol::kMsgExtractEnded);
  ExpectExtracted(destination_);
}

TEST_F(CompressDirTest, PauseDuringTheDecodeTakesEffectBeforeTheFirstFile) {
  AddFile(L"big.bin", Bytes(300000, 9));
  AddFile(L"small.txt", "small");
  Pack();
  ReportWindow window;
  ObservedCompressDir worker;
  worker.HoldFirstGate();
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  // Decoded, not yet at the first file: the pause set now must hold it.
  ASSERT_TRUE(worker.WaitAtFirstGate());
  worker.Pause();
  worker.ReleaseFirstGate();
  PumpFor(300);
  test::DrainMessages();
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_EQ(worker.gates, 1);
  for (const Report& r : window.reports) EXPECT_NE(r.code, protocol::kMsgExtractFile);
  for (const auto& entry : walk_) EXPECT_FALSE(test::Exists(Join(destination_, entry.relative)));

  worker.Resume();
  RunToEnd(worker);
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kSucceeded);
  ExpectExtracted(destination_);
}

TEST_F(CompressDirTest, StopWhilePausedEndsWithoutFurtherReports) {
  BuildFlat(3);
  Pack();
  ReportWindow window;
  ObservedCompressDir worker;
  window.on_report = [&](const Report& report) -> int32_t {
    if (report.code == protocol::kMsgExtractFile) worker.Pause();
    return 0;
  };
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  ASSERT_TRUE(test::PumpUntil([&] { return worker.gates >= 2; }));
  EXPECT_EQ(worker.Stop(), CBaseThread::kOk);
  EXPECT_FALSE(worker.IsRunning());
  test::DrainMessages();

  int file_reports = 0;
  for (const Report& r : window.reports) {
    file_reports += r.code == protocol::kMsgExtractFile;
    EXPECT_NE(r.code, protocol::kMsgExtractEnded);
  }
  EXPECT_EQ(file_reports, 1);
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kStopped);
  EXPECT_FALSE(test::Exists(Join(destination_, walk_[1].relative)));
  // The decoded contents stay for the cancel clean-up.
  EXPECT_TRUE(test::Exists(temp_file_));
  worker.CancelCleanup();
  EXPECT_FALSE(test::Exists(temp_file_));
  EXPECT_EQ(worker.Stop(), CBaseThread::kNotRunning);
}

// The owner's thread stops the worker while the worker is blocked sending a
// 104 to a window of that very thread.
TEST_F(CompressDirTest, StopWhileTheWorkerIsBlockedInItsSend) {
  BuildFlat(3);
  Pack();
  ReportWindow window;
  CCompressDir worker;
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  ASSERT_TRUE(test::WaitFor(&SentMessagePending, 60000, 1));

  EXPECT_EQ(worker.Stop(), CBaseThread::kOk);
  test::DrainMessages();
  std::vector<std::string> lines = Lines(window.reports);
  EXPECT_EQ(lines, (std::vector<std::string>{Line(104, 1, walk_[0].name, true),
                                             Line(103, 1, L"", false)}));
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kStopped);
  worker.CancelCleanup();
  EXPECT_FALSE(test::Exists(temp_file_));
}

// The cancel clean-up deletes only the contents file of a run of its own
// that was stopped: a file at that name that this worker did not leave
// (another program's, before any run, after a run that ended by itself or
// after a pack) stays.
TEST_F(CompressDirTest, CancelCleanupLeavesAContentsFileItDidNotLeave) {
  BuildFlat(2);
  Pack();
  auto plant = [&] { ASSERT_TRUE(test::WriteBytes(temp_file_, "another program's")); };
  auto survived = [&] {
    std::string text;
    return test::ReadBytes(temp_file_, &text) && text == "another program's";
  };
  CCompressDir worker;
  worker.SetTempFile(temp_file_);
  plant();
  worker.CancelCleanup();  // before any run (a quit before the extraction)
  EXPECT_TRUE(survived());

  ASSERT_EQ(StartExtract(worker, nullptr), CBaseThread::kOk);
  ASSERT_TRUE(worker.WaitForEnd(60000));
  ASSERT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kSucceeded);
  plant();
  worker.CancelCleanup();  // after a run that ended by itself
  EXPECT_TRUE(survived());
}

// The name the pause event once had: any process could create or open it.
constexpr wchar_t kFormerPauseEventName[] = L"_CCompressDir_PAUSE_SUPPORT_";

// Two workers beside each other (zempack beside an installer paused at its
// cancel prompt, or an installer beside another program that holds an event
// of the old shared name): neither's start, pause, resume or stop reaches
// the other, and an outsider's event of that name pauses or resumes no one.
TEST_F(CompressDirTest, EveryWorkerPausesOnAnEventOfItsOwn) {
  BuildFlat(3);
  Pack();
  win::ScopedHandle shared(::CreateEventW(nullptr, TRUE, FALSE, kFormerPauseEventName));
  ASSERT_TRUE(shared);
  ::ResetEvent(shared.Get());
  auto shared_reset = [&] { return ::WaitForSingleObject(shared.Get(), 0) == WAIT_TIMEOUT; };

  ReportWindow window;
  ObservedCompressDir worker;
  window.on_report = [&](const Report& report) -> int32_t {
    if (report.code == protocol::kMsgExtractFile) worker.Pause();
    return 0;
  };
  auto file_reports = [&] {
    int count = 0;
    for (const Report& r : window.reports) count += r.code == protocol::kMsgExtractFile;
    return count;
  };
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  ASSERT_TRUE(test::PumpUntil([&] { return worker.gates >= 2; }));
  EXPECT_TRUE(shared_reset());
  ::SetEvent(shared.Get());  // someone else "resumes"
  PumpFor(300);
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_EQ(file_reports(), 1);
  ::ResetEvent(shared.Get());

  window.on_report = nullptr;
  worker.Resume();
  RunToEnd(worker);
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kSucceeded);
  ExpectExtracted(destination_);
  EXPECT_TRUE(shared_reset());

  // Stopped while paused: the stop wakes only the worker's own event.
  window.reports.clear();
  window.on_report = [&](const Report& report) -> int32_t {
    if (report.code == protocol::kMsgExtractFile) worker.Pause();
    return 0;
  };
  const int gates_before = worker.gates;
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  ASSERT_TRUE(test::PumpUntil([&] { return worker.gates >= gates_before + 2; }));
  EXPECT_EQ(worker.Stop(), CBaseThread::kOk);
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kStopped);
  EXPECT_TRUE(shared_reset());
  worker.CancelCleanup();

  // A second worker's start leaves the event of the old name alone too.
  CCompressDir other_worker;
  ASSERT_EQ(StartExtract(other_worker, nullptr), CBaseThread::kOk);
  ASSERT_TRUE(other_worker.WaitForEnd(60000));
  EXPECT_TRUE(shared_reset());
}

// Another process creates the event of the old name first, with a DACL
// open to everyone, and resets it while the installer's worker runs: the
// worker must not stop before any file, nor after a chosen one.
TEST_F(CompressDirTest, AnOutsidersNamedEventCannotHoldTheWorker) {
  BuildFlat(3);
  Pack();
  SECURITY_DESCRIPTOR open_to_all;
  ASSERT_TRUE(::InitializeSecurityDescriptor(&open_to_all, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(::SetSecurityDescriptorDacl(&open_to_all, TRUE, nullptr, FALSE));
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &open_to_all, FALSE};
  win::ScopedHandle planted(::CreateEventW(&attributes, TRUE, FALSE, kFormerPauseEventName));
  ASSERT_TRUE(planted);

  ReportWindow window;
  CCompressDir worker;
  // After the start (which would set a shared event), the outsider holds it
  // reset, before the first file and again after each one.
  window.on_report = [&](const Report&) -> int32_t {
    ::ResetEvent(planted.Get());
    return 0;
  };
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  ::ResetEvent(planted.Get());
  const bool ended = test::PumpUntil([&] {
    ::ResetEvent(planted.Get());
    return !worker.IsRunning();
  }, 20000);
  if (!ended) static_cast<void>(worker.Stop());
  EXPECT_TRUE(ended) << "the worker waited on an event another process controls";
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kSucceeded);
}

// Sets TMP and TEMP, the first places the temporary folder is looked up,
// to a value too long for a path, so that no temporary folder can be
// determined; restores them (and the current folder it moves to) on exit.
class NoTemporaryFolder {
 public:
  explicit NoTemporaryFolder(const std::wstring& current_folder) {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
      wchar_t value[32768];
      DWORD n = ::GetEnvironmentVariableW(name, value, 32768);
      saved_.push_back({name, n != 0 && n < 32768, std::wstring(value, n < 32768 ? n : 0)});
      ::SetEnvironmentVariableW(name, (L"C:\\" + std::wstring(MAX_PATH + 40, L'x')).c_str());
    }
    wchar_t current[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH + 1, current);
    saved_current_ = current;
    ::SetCurrentDirectoryW(current_folder.c_str());
  }
  ~NoTemporaryFolder() {
    ::SetCurrentDirectoryW(saved_current_.c_str());
    for (const Saved& s : saved_) {
      ::SetEnvironmentVariableW(s.name.c_str(), s.was_set ? s.value.c_str() : nullptr);
    }
  }
  NoTemporaryFolder(const NoTemporaryFolder&) = delete;
  NoTemporaryFolder& operator=(const NoTemporaryFolder&) = delete;

 private:
  struct Saved {
    std::wstring name;
    bool was_set;
    std::wstring value;
  };
  std::vector<Saved> saved_;
  std::wstring saved_current_;
};

// Without a temporary folder both runs fail at once: nothing is decoded or
// written, neither in the current folder ("temp.bin" alone) nor anywhere
// else.
TEST_F(CompressDirTest, WithoutATemporaryFolderRunsFailAndWriteNothing) {
  BuildFlat(2);
  Pack();
  const std::wstring current = work_.Join(L"current");
  ASSERT_TRUE(::CreateDirectoryW(current.c_str(), nullptr));
  auto current_is_empty = [&] {
    WIN32_FIND_DATAW found = {};
    win::ScopedFindHandle find(::FindFirstFileW((current + L"\\*").c_str(), &found));
    if (!find.IsValid()) return false;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") {
        ADD_FAILURE() << "left in the current folder: " << WideToUtf8(name);
        return false;
      }
    } while (::FindNextFileW(find.Get(), &found));
    return true;
  };

  NoTemporaryFolder no_temp(current);
  ASSERT_EQ(TempFolder(), L"");
  ReportWindow window;
  CCompressDir worker;
  EXPECT_EQ(worker.TempFile(), L"");
  ASSERT_EQ(worker.StartExtract(package_.bytes(), package_.size(), package_.catalog, destination_,
                                window.hwnd()),
            CBaseThread::kOk);
  RunToEnd(worker);
  EXPECT_EQ(Lines(window.reports),
            (std::vector<std::string>{Line(103, 1, L"", false), Line(105, 0, L"", false)}));
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kFailed);
  EXPECT_EQ(worker.LastExtract().status, ExtractStatus::kDecodeFailed);
  EXPECT_FALSE(test::Exists(work_.Join(L"out")));
  EXPECT_TRUE(current_is_empty());

  window.reports.clear();
  const std::wstring catalog = work_.Join(L"n.xml");
  const std::wstring data = work_.Join(L"n.dat");
  ASSERT_EQ(worker.StartPack(source_, catalog, data, window.hwnd()), CBaseThread::kOk);
  RunToEnd(worker);
  EXPECT_EQ(Lines(window.reports),
            (std::vector<std::string>{Line(100, 1, L"", false), Line(102, 0, L"", false)}));
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kFailed);
  EXPECT_FALSE(test::Exists(catalog));
  EXPECT_FALSE(test::Exists(data));
  EXPECT_TRUE(current_is_empty());
}

TEST_F(CompressDirTest, StartWhileRunningIsRefusedAndChangesNothing) {
  BuildFlat(2);
  Pack();
  ReportWindow window;
  ReportWindow other_window;
  CCompressDir worker;
  std::vector<int> refused;
  const std::wstring other_destination = work_.Join(L"other");
  window.on_report = [&](const Report& report) -> int32_t {
    if (report.code != protocol::kMsgExtractFile || !refused.empty()) return 0;
    refused.push_back(worker.StartExtract(package_.bytes(), package_.size(), package_.catalog,
                                          other_destination, other_window.hwnd()));
    refused.push_back(worker.StartPack(source_, work_.Join(L"x.xml"), work_.Join(L"x.dat"),
                                       other_window.hwnd()));
    return 0;
  };
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  RunToEnd(worker);
  EXPECT_EQ(refused, (std::vector<int>{CBaseThread::kAlreadyRunning, CBaseThread::kAlreadyRunning}));
  EXPECT_TRUE(other_window.reports.empty());
  EXPECT_FALSE(test::Exists(other_destination));
  EXPECT_FALSE(test::Exists(work_.Join(L"x.xml")));
  EXPECT_EQ(window.reports.back().code, protocol::kMsgExtractEnded);
  ExpectExtracted(destination_);
}

TEST_F(CompressDirTest, ATargetWindowDestroyedMidRunDropsTheRestOfTheReports) {
  BuildFlat(3);
  Pack();
  ReportWindow window;
  window.on_report = [&](const Report& report) -> int32_t {
    if (report.code == protocol::kMsgExtractFile) window.Destroy();  // the page closed
    return 0;
  };
  CCompressDir worker;
  ASSERT_EQ(StartExtract(worker, window.hwnd()), CBaseThread::kOk);
  RunToEnd(worker);
  int file_reports = 0;
  for (const Report& r : window.reports) {
    file_reports += r.code == protocol::kMsgExtractFile;
    EXPECT_NE(r.code, protocol::kMsgExtractEnded);
  }
  EXPECT_EQ(file_reports, 1);
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kSucceeded);
  ExpectExtracted(destination_);
}

// Start-up style: no window, the caller waits for the thread, also one that
// ended before the wait began. The default contents file is used.
TEST_F(CompressDirTest, WithoutAWindowTheCallerWaitsForTheThread) {
  BuildTree();
  Pack();
  CCompressDir worker;
  const std::wstring default_temp = worker.TempFile();
  EXPECT_EQ(default_temp.substr(default_temp.size() - 9), L"\\temp.bin");
  ASSERT_EQ(worker.StartExtract(package_.bytes(), package_.size(), package_.catalog, destination_,
                                nullptr),
            CBaseThread::kOk);
  ASSERT_TRUE(worker.WaitForEnd(60000));
  EXPECT_EQ(worker.LastOutcome(), CCompressDir::RunOutcome::kSucceeded);
  ExpectExtracted(destination_);
  EXPECT_FALSE(test::Exists(default_temp));

  test::RemoveTree(work_.Join(L"out"));
  ASSERT_EQ(worker.StartExtract(package_.bytes(), package_.size(), package_.catalog, destination_,
                                nullptr),
            CBaseThread::kOk);
  ASSERT_TRUE(test::WaitFor([&] { return !worker.IsRunning(); }, 60000, 1));
  EXPECT_TRUE(worker.WaitForEnd(0));
  ExpectExtracted(destination_);
  MSG msg;
  EXPECT_FALSE(::PeekMessageW(&msg, nullptr, protocol::WM_SETUP_MSG, protocol::WM_SETUP_MSG, PM_REMOVE));
}

}  // namespace
}  // namespace zem::workers
