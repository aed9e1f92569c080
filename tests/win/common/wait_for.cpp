/*
 * Blocks the calling thread, sleeping between tests of a condition.
 */
#include "tests/win/common/wait_for.h"

namespace zem::test {

bool WaitFor(const std::function<bool()>& condition, DWORD timeout_ms, DWORD poll_ms) {
  const ULONGLONG start = ::GetTickCount64();
  while (!condition()) {
    // Reached only after a failed test, so even a zero timeout tests once.
    if (::GetTickCount64() - start > timeout_ms) return false;
    ::Sleep(poll_ms);
  }
  return true;
}

}  // namespace zem::test
