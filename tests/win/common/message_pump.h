// Message pumps for tests that run windows on their own thread.
#pragma once

#include <windows.h>

#include <functional>

namespace zem::test {

// Dispatches this thread's messages until |done| returns true; false when
// |limit_ms| passed first (a safety net against hangs, not a timing check).
// Both are bounded waits (WaitFor, tests/win/common/wait_for.h).
bool PumpUntil(const std::function<bool()>& done, DWORD limit_ms = 60000);
// The same, with |done| asked after every message: nothing is dispatched
// once it holds.
bool PumpEachUntil(const std::function<bool()>& done, DWORD limit_ms = 60000);
// Dispatches every message already in this thread's queue.
void DrainMessages();

}  // namespace zem::test
