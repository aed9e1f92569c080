// The handle owners of base/win/scoped_resource.h keep the thread's last
// error when they close: a failed call's code survives the owners closed
// on the way out. The owners below hold values their close function
// refuses (ERROR_INVALID_HANDLE), so a close that does not put the error
// back shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <utility>

#include "base/win/scoped_resource.h"

namespace zem::win {
namespace {

constexpr DWORD kCallersError = ERROR_FILE_NOT_FOUND;

// A value no close function accepts; closing it sets ERROR_INVALID_HANDLE.
HANDLE Bogus() { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7ffc)); }

struct Case {
  const char* what;
  std::function<void()> close_with_callers_error_set;
};

TEST(ScopedResourceTest, ClosingKeepsTheLastError) {
  // The close function itself does change the error.
  ::SetLastError(kCallersError);
  ASSERT_FALSE(::CloseHandle(Bogus()));
  ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  const Case cases[] = {
      {"Reset", [] {
         ScopedHandle owner(Bogus());
         ::SetLastError(kCallersError);
         owner.Reset();
       }},
      {"Reset to another value", [] {
         ScopedHandle owner(Bogus());
         ::SetLastError(kCallersError);
         owner.Reset(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7ff8)));
         owner.Release();
       }},
      {"end of scope", [] {
         ScopedHandleOrInvalid owner(Bogus());
         ::SetLastError(kCallersError);
       }},
      {"move onto an owner", [] {
         ScopedHandle owner(Bogus());
         ScopedHandle empty;
         ::SetLastError(kCallersError);
         owner = std::move(empty);
       }},
      {"Receive", [] {
         ScopedFindHandle owner(Bogus());
         ::SetLastError(kCallersError);
         owner.Receive();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.close_with_callers_error_set();
    EXPECT_EQ(::GetLastError(), kCallersError);
  }
}

}  // namespace
}  // namespace zem::win
