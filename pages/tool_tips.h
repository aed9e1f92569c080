// CEDToolTips (page 2409, layout "CEDToolTips"): the error balloon the
// wizard pops up at its folder box. It lives for one named call: the call
// places and shows the balloon and returns only when the balloon has
// closed, after 2000 ms, at the next key press, by its close button (1005)
// or when its window goes away. Meanwhile the call runs the thread's
// message loop, so the other windows keep working.
//
// Named call (any name; the wizard sends "Bind"), five arguments:
//   0 title (control 1002), 1 message (control 1003), 2 icon name (not
//   used), 3 the decimal address of the caller's point record (a
//   BalloonAnchor: the screen point the balloon points at), 4 the decimal
//   window handle that receives the key that closes the balloon.
// The point record is read during the call only, and only when it is a
// BalloonAnchor that lives on this thread; any other address is not read
// (the balloon then points at 0, 0). A handle that names no window gets no
// key.
//
// Keys: while the balloon's loop waits for the next message, the first
// WM_KEYDOWN of the thread (any window) is taken by the balloon before the
// skin engine's keyboard handling sees it: it closes the balloon and is
// posted again, unchanged, to the window of argument 4. So Enter on a
// focused button of another window does not click it while the balloon is
// up.
//
// Events: a click on 1005 closes the balloon; every click returns 0, every
// other event E_INVALIDARG (event 16 also marks the window as going away).
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/balloon_placement.h"
#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {

// The point record a balloon's opener hands over by address: two 32-bit
// screen coordinates. Registered with this thread while it lives, so that
// the balloon reads only records that exist. Not copyable or movable (its
// address is what travels).
class BalloonAnchor {
 public:
  BalloonAnchor(int32_t x, int32_t y);
  ~BalloonAnchor();
  BalloonAnchor(const BalloonAnchor&) = delete;
  BalloonAnchor& operator=(const BalloonAnchor&) = delete;

  // The decimal text of this record's address (argument 3).
  std::wstring AddressText() const;

  int32_t x;
  int32_t y;
};

// The point of the live anchor at |address| on this thread; false (and
// |point| unchanged) when no anchor of this thread has that address.
bool ReadBalloonAnchor(uintptr_t address, POINT* point);

class CEDToolTips : public page_base2, public CTimerHelper {
 public:
  static constexpr int kPageId = 2409;
  static constexpr wchar_t kLayout[] = L"CEDToolTips";

  // Controls.
  static constexpr int kAccentLine = 1001;
  static constexpr int kTitleText = 1002;
  static constexpr int kMessageText = 1003;
  static constexpr int kCloseButton = 1005;

  static constexpr UINT kLifetimeMs = 2000;
  // The opener's window styles: tool window, pop-up.
  static constexpr DWORD kExStyle = 0x80;
  static constexpr DWORD kStyle = 0x80000000;

  CEDToolTips() = default;
  ~CEDToolTips() override;

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  // Shows the balloon and returns when it has closed (see above); 0.
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;
  void OnAttach() override;
  // The 2000 ms tick: stops the timer and closes the balloon.
  void OnTimer() override;

  int x() const { return x_; }
  int y() const { return y_; }
  bool closing() const { return closing_; }
  // The placement of the last call (box and pointer corner), and whether
  // the balloon could be drawn with the "tooltip" template.
  const BalloonPlacement& placement() const { return placement_; }
  bool templated() const { return templated_; }

 private:
  // Measures the texts, places the box, selects the corner picture, moves
  // and shows the window.
  void PlaceAndShow();
  // Runs the balloon's message loop until it closes; the key that closed
  // it goes to |key_target|.
  void RunLoop(HWND key_target);

  int x_ = 0;
  int y_ = 0;
  bool closing_ = false;
  BalloonPlacement placement_;
  bool templated_ = false;
};

}  // namespace zem::ui::pages
