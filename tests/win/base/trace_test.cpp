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

}  // namespace
}  // namespace zem::win
