// A real, hidden top-level window that records the messages it receives,
// and a bounded message pump for tests.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "base/win/scoped_resource.h"
#include "tests/win/common/message_pump.h"

namespace zem::ui::testing {

struct RecordedMessage {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

class RecordingWindow {
 public:
  RecordingWindow() {
    static const wchar_t kClass[] = L"ZemUiTestRecordingWindow";
    static bool registered = [] {
      WNDCLASSW wc = {};
      wc.lpfnWndProc = &RecordingWindow::Proc;
      wc.hInstance = ::GetModuleHandleW(nullptr);
      wc.lpszClassName = kClass;
      return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    window_.Reset(::CreateWindowExW(0, kClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr));
    ::SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  HWND hwnd() const { return window_.Get(); }
  const std::vector<RecordedMessage>& messages() const { return messages_; }
  void Clear() { messages_.clear(); }
  void Destroy() { window_.Reset(); }

  // Messages with the code |message|.
  std::vector<RecordedMessage> Filter(UINT message) const {
    std::vector<RecordedMessage> out;
    for (const RecordedMessage& m : messages_) {
      if (m.message == message) out.push_back(m);
    }
    return out;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<RecordingWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    bool interesting = message == WM_CLOSE || message == WM_SYSCOMMAND || message >= WM_USER;
    if (self && interesting) {
      self->messages_.push_back({message, wparam, lparam});
      return 0;  // WM_CLOSE and SC_CLOSE are only recorded: the window stays
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  std::vector<RecordedMessage> messages_;
  zem::win::ScopedWindow window_;
};

// Dispatches the thread's messages, asking |done| after each, until it
// returns true or |limit_ms| passed (a guard against hanging, not a timing
// assertion). Returns |done|().
inline bool PumpUntil(const std::function<bool()>& done, DWORD limit_ms = 60000) {
  return zem::test::PumpEachUntil(done, limit_ms);
}

// Dispatches what is queued now.
using zem::test::DrainMessages;

}  // namespace zem::ui::testing
