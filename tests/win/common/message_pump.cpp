#include "tests/win/common/message_pump.h"

namespace zem::test {

bool PumpUntil(const std::function<bool()>& done, DWORD limit_ms) {
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    DrainMessages();
    if (done()) return true;
    if (::GetTickCount64() - start > limit_ms) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void DrainMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace zem::test
