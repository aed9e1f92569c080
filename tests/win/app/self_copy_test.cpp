// The uninstaller copy's wait for its original, given as the value of an
// inherited process handle: a real child process under Wine, and values
// that name no process.
#include "app/self_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "base/win/scoped_resource.h"
#include "system/environment.h"

namespace zem::app {
namespace {

uint32_t ValueOf(HANDLE handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return ::GetHandleInformation(handle, &flags) != FALSE;
}

// A child that ends after about |seconds| seconds.
win::ScopedHandle StartChild(int seconds) {
  const std::wstring cmd = system::GetSystemFolder() + L"\\cmd.exe";
  std::wstring command = L"\"" + cmd + L"\" /d /c \"" + system::GetSystemFolder() +
                         L"\\ping.exe\" -n " + std::to_wstring(seconds + 1) + L" 127.0.0.1";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(cmd.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info)) {
    return win::ScopedHandle();
  }
  win::ScopedHandle thread(info.hThread);
  return win::ScopedHandle(info.hProcess);
}

TEST(WaitForOriginalEndTest, WaitsForTheProcessAndClosesItsHandle) {
  win::ScopedHandle child = StartChild(1);
  ASSERT_TRUE(child);
  HANDLE handed = nullptr;
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), child.Get(), ::GetCurrentProcess(), &handed,
                                SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0));
  EXPECT_TRUE(WaitForOriginalEnd(ValueOf(handed), 30000));
  EXPECT_EQ(::WaitForSingleObject(child.Get(), 0), WAIT_OBJECT_0) << "returned before the end";
  EXPECT_FALSE(IsOpen(handed)) << "the handed handle stays open";
}

TEST(WaitForOriginalEndTest, AProcessThatDoesNotEndInTimeIsReported) {
  win::ScopedHandle child = StartChild(20);
  ASSERT_TRUE(child);
  HANDLE handed = nullptr;
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), child.Get(), ::GetCurrentProcess(), &handed,
                                SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0));
  EXPECT_FALSE(WaitForOriginalEnd(ValueOf(handed), 200));
  ::TerminateProcess(child.Get(), 0);
}

// A mark written by hand: a value that is no handle, or the handle of
// something else, is neither waited for nor closed.
TEST(WaitForOriginalEndTest, AValueThatNamesNoProcessIsLeftAlone) {
  win::ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  EXPECT_TRUE(WaitForOriginalEnd(ValueOf(event.Get()), 60000));
  EXPECT_TRUE(IsOpen(event.Get()));
  EXPECT_TRUE(WaitForOriginalEnd(0, 60000));
  EXPECT_TRUE(WaitForOriginalEnd(0x7FFFFFF0u, 60000));
}

}  // namespace
}  // namespace zem::app
