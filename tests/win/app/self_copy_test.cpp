// The uninstaller copy's wait for its original, given as the value of an
// inherited process handle: a real child process under Wine, and values
// that name no process. The copy's clean-up (the real interpreter under
// Wine) with paths the interpreter would otherwise read as its own syntax
// or that no OEM code page holds.
#include "app/self_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf.h"
#include "base/win/scoped_resource.h"
#include "system/environment.h"
#include "tests/win/common/scratch_folder.h"
#include "tests/win/common/wait_for.h"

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

// (The child is left to end by itself: under Wine a console child that is
// terminated can leave its console host behind.)
TEST(WaitForOriginalEndTest, AProcessThatDoesNotEndInTimeIsReported) {
  win::ScopedHandle child = StartChild(3);
  ASSERT_TRUE(child);
  HANDLE handed = nullptr;
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), child.Get(), ::GetCurrentProcess(), &handed,
                                SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0));
  EXPECT_FALSE(WaitForOriginalEnd(ValueOf(handed), 200));
  EXPECT_EQ(::WaitForSingleObject(child.Get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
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

// The verdict's way from the copy to the original: the code sent arrives;
// a copy that ends without sending leaves the original the fallback; a
// value that names no pipe is neither written to nor closed.
TEST(CopyVerdictTest, TheCopysExitCodeReachesTheOriginal) {
  for (int code : {0, 1602, 1603, 1618}) {
    win::ScopedHandle read_end;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(read_end.Receive(), &write_end, nullptr, 0));
    SendVerdictToOriginal(ValueOf(write_end), code);
    EXPECT_FALSE(IsOpen(write_end)) << "the copy keeps the pipe open";
    EXPECT_EQ(ReceiveCopyVerdict(read_end, -1), code);
  }
  {
    win::ScopedHandle read_end;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(read_end.Receive(), &write_end, nullptr, 0));
    ::CloseHandle(write_end);  // the copy was ended before it told
    EXPECT_EQ(ReceiveCopyVerdict(read_end, 1603), 1603);
  }
  win::ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  SendVerdictToOriginal(ValueOf(event.Get()), 0);
  EXPECT_TRUE(IsOpen(event.Get()));
  SendVerdictToOriginal(0, 0);
}

// Waits up to |ms| for |path| to be gone.
bool WaitGone(const std::wstring& path, DWORD ms) {
  return zem::test::WaitFor([&] { return !zem::test::Exists(path); }, ms, 100);
}

// Each case: a copy "Au_.exe" in a work folder below a parent of that name.
// The clean-up waits for the signal (the copy's end), then removes both.
TEST(CleanupTest, RemovesTheCopyAndItsFolderOnceSignalledWhateverThePath) {
  const wchar_t* parents[] = {
      L"plain",
      L"a&b (c) ^d",
      L"!e! %PATH% %ZEM_CLEANUP_FILE%",
      L"\xFF02quoted\xFF02 \x4E2D\x6587 \x263A",
  };
  zem::test::ScratchFolder scratch(L"zem cleanup");
  for (const wchar_t* parent : parents) {
    const std::wstring folder = scratch.Join(parent) + L"\\zemsetup-0123456789abcdef";
    const std::wstring copy = folder + L"\\Au_.exe";
    ASSERT_TRUE(::CreateDirectoryW(scratch.Join(parent).c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(zem::test::WriteBytes(copy, "MZ copy"));
    win::ScopedHandle signal, helper;
    ASSERT_TRUE(StartCleanup(copy, true, &signal, &helper));
    EXPECT_EQ(::WaitForSingleObject(helper.Get(), 1000), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the clean-up did not wait for the copy's end";
    EXPECT_TRUE(zem::test::Exists(copy));
    signal.Reset();
    EXPECT_TRUE(WaitGone(folder, 30000)) << "left behind below " << zem::WideToUtf8(parent) << ", copy left: " << zem::test::Exists(copy);
    EXPECT_EQ(::WaitForSingleObject(helper.Get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(zem::test::Exists(scratch.Join(parent))) << "only the work folder goes";
  }
}

// A folder that holds anything else stays, with what it holds; the
// clean-up still ends, in bounded time. Without a folder only the file goes.
TEST(CleanupTest, AFolderWithOtherFilesStaysAndTheCleanupEnds) {
  zem::test::ScratchFolder scratch(L"zem cleanup");
  const std::wstring folder = scratch.Join(L"zemsetup-00000000000000aa");
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(zem::test::WriteBytes(folder + L"\\Au_.exe", "MZ"));
  ASSERT_TRUE(zem::test::WriteBytes(folder + L"\\other.txt", "other"));
  win::ScopedHandle signal, helper;
  ASSERT_TRUE(StartCleanup(folder + L"\\Au_.exe", true, &signal, &helper));
  signal.Reset();
  EXPECT_EQ(::WaitForSingleObject(helper.Get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_FALSE(zem::test::Exists(folder + L"\\Au_.exe"));
  EXPECT_EQ(zem::test::ReadBytes(folder + L"\\other.txt"), "other");

  const std::wstring downloads = scratch.Join(L"Downloads");
  ASSERT_TRUE(::CreateDirectoryW(downloads.c_str(), nullptr));
  ASSERT_TRUE(zem::test::WriteBytes(downloads + L"\\Au_.exe", "MZ"));
  ASSERT_TRUE(StartCleanup(downloads + L"\\Au_.exe", false, &signal, &helper));
  signal.Reset();
  EXPECT_TRUE(WaitGone(downloads + L"\\Au_.exe", 30000));
  EXPECT_EQ(::WaitForSingleObject(helper.Get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(zem::test::Exists(downloads));
}

// Names the interpreter would read as its own are refused before anything
// runs (the caller then leaves the file to the next restart).
TEST(CleanupTest, RefusesNamesThatAreNotPlain) {
  struct Case {
    const wchar_t* file;
    bool with_folder;
  } cases[] = {
      {L"C:\\x\\zemsetup-0123456789abcdef\\Au_ &x.exe", true},
      {L"C:\\x\\zemsetup-0123456789abcdef\\%PATH%.exe", true},
      {L"C:\\x\\a&b\\Au_.exe", true},
      {L"C:\\x\\Au_\x4E2D.exe", false},
      {L"Au_.exe", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    win::ScopedHandle signal, helper;
    EXPECT_FALSE(StartCleanup(c.file, c.with_folder, &signal, &helper)) << zem::WideToUtf8(c.file);
    EXPECT_FALSE(signal);
    EXPECT_FALSE(helper);
  }
  const std::wstring too_deep = L"C:\\" + std::wstring(300, L'x') + L"\\zemsetup-0123456789abcdef\\Au_.exe";
  win::ScopedHandle signal, helper;
  EXPECT_FALSE(StartCleanup(too_deep, true, &signal, &helper));
}

}  // namespace
}  // namespace zem::app
