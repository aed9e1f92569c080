// Trace (base/win/trace.h): a failure's Win32 code in its one form, the
// code taken as given or from the thread's last error, and the last error
// left as it was by every trace.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/win/trace.h"

namespace zem::win {
namespace {

// A log of its own in the temporary folder, closed and removed at the end.
class TraceLogFile {
 public:
  TraceLogFile() {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + L"zem-trace-test-" + std::to_wstring(::GetCurrentProcessId()) + L".log";
    ::DeleteFileW(path_.c_str());
    opened_ = OpenTraceLog(path_);
  }
  ~TraceLogFile() {
    CloseTraceLog();
    ::DeleteFileW(path_.c_str());
  }
  bool opened() const { return opened_; }

  // The records written so far, without their time and thread.
  std::vector<std::string> Records() const {
    std::ifstream in(path_.c_str(), std::ios::binary);
    std::vector<std::string> records;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t end_of_stamp = line.find("] ");
      records.push_back(end_of_stamp == std::string::npos ? line : line.substr(end_of_stamp + 2));
    }
    return records;
  }

 private:
  std::wstring path_;
  bool opened_ = false;
};

TEST(TraceTest, AFailureCarriesItsCodeAndTheLastErrorStays) {
  TraceLogFile log;
  ASSERT_TRUE(log.opened());

  ::SetLastError(ERROR_ACCESS_DENIED);
  TraceError("Given", L"C:\\ZEM: cannot be opened", ERROR_SHARING_VIOLATION);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  TraceLastError("Last", L"the end report could not be posted");
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

  ::SetLastError(ERROR_FILE_NOT_FOUND);
  Trace("Plain", L"no code");
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  CloseTraceLog();
  EXPECT_EQ(log.Records(), (std::vector<std::string>{
                               "Given: C:\\ZEM: cannot be opened: error 32",
                               "Last: the end report could not be posted: error 1400",
                               "Plain: no code",
                           }));
  EXPECT_EQ(WithErrorCode(L"cannot copy to x", 5), L"cannot copy to x: error 5");
}

// A timing mark is one record, "mark NAME MS" with MS the time since the
// process was created (bench/install_profile.sh reads it in that form):
// never before the process began, never going back from one mark to the
// next, and not written at all, nor the last error touched, without a log.
TEST(TraceTest, MarksCountFromTheProcessStartOnlyIntoALog) {
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  TraceMark("no-log");  // no log open: nothing to write, nothing changed
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(TraceLogOpen());

  TraceLogFile log;
  ASSERT_TRUE(log.opened());
  EXPECT_TRUE(TraceLogOpen());
  ::SetLastError(ERROR_ACCESS_DENIED);
  TraceMark("first");
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ::Sleep(20);
  TraceMark("second");
  CloseTraceLog();

  const std::vector<std::string> records = log.Records();
  ASSERT_EQ(records.size(), 2u);
  double times[2] = {-1, -1};
  const char* names[2] = {"first", "second"};
  for (int i = 0; i < 2; ++i) {
    const std::string prefix = std::string("TraceMark: mark ") + names[i] + " ";
    ASSERT_EQ(records[i].rfind(prefix, 0), 0u) << records[i];
    const std::string ms = records[i].substr(prefix.size());
    ASSERT_EQ(ms.find_first_not_of("0123456789."), std::string::npos) << records[i];
    ASSERT_EQ(ms.find('.'), ms.size() - 2) << "tenths of a millisecond: " << records[i];
    times[i] = std::stod(ms);
  }
  EXPECT_GT(times[0], 0.0);
  EXPECT_GE(times[1] - times[0], 15.0) << "the marks count on one clock";
}

}  // namespace
}  // namespace zem::win
