/*
 * Runs the calling thread's message loop inside a bounded wait, asking |done| either after the
 * queue is empty or between single messages.
 */
#include "tests/win/common/message_pump.h"

#include "tests/win/common/wait_for.h"

namespace zem::test {

bool PumpUntil(const std::function<bool()>& done, DWORD limit_ms) {
  return WaitFor(
      [&] {
        DrainMessages();
        return done();
      },
      limit_ms, 5);
}

bool PumpEachUntil(const std::function<bool()>& done, DWORD limit_ms) {
  return WaitFor(
      [&] {
        MSG msg;
        // |done| must be asked first: PeekMessageW takes the message off the queue, so the other
        // order would lose one.
        while (!done() && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          ::TranslateMessage(&msg);
          ::DispatchMessageW(&msg);
        }
        return done();
      },
      limit_ms, 5);
}

void DrainMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace zem::test
