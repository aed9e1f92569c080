// A bounded wait on a condition, so that a hang fails its test at once
// instead of holding the whole test binary until its time limit.
#pragma once

#include <windows.h>

#include <functional>

namespace zem::test {

// Polls |condition| every |poll_ms|, up to |timeout_ms|; true when it held.
bool WaitFor(const std::function<bool()>& condition, DWORD timeout_ms = 60000, DWORD poll_ms = 50);

}  // namespace zem::test
