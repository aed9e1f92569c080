// Message pumps for tests that run windows on their own thread.
#pragma once

#include <windows.h>

#include <functional>

namespace zem::test {

// Dispatches this thread's messages until |done| returns true; false when
// |limit_ms| passed first (a safety net against hangs, not a timing check).
bool PumpUntil(const std::function<bool()>& done, DWORD limit_ms = 60000);
// Dispatches every message already in this thread's queue.
void DrainMessages();

}  // namespace zem::test
