// CEDUpdateInstallAutomatically (2404, "CEDUpdateInstallAutomatically"):
// the plug-in notice. Shows "closes in 3 s" in 5021 and counts down on a
// 1000 ms timer (3, 2, 1); at 0, on a click on 5023 and on a close request
// it stops the timer and ends with 1.
//
// Threads: user-interface thread only.
#pragma once

#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {

class CEDUpdateInstallAutomatically : public page_base2, public CTimerHelper {
 public:
  static constexpr int kPageId = 2404;
  static constexpr wchar_t kLayout[] = L"CEDUpdateInstallAutomatically";
  static constexpr int kCountdownText = 5021;
  static constexpr int kCloseButton = 5023;
  static constexpr int kStartSeconds = 3;
  static constexpr UINT kTickMs = 1000;

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  void OnAttach() override;
  void InitDecorate() override;
  void OnTimer() override;
  // Stops the timer and ends with 1.
  void Close();

  int seconds_left() const { return seconds_left_; }

 private:
  void ShowSecondsLeft();
  int seconds_left_ = kStartSeconds;
};

}  // namespace zem::ui::pages
