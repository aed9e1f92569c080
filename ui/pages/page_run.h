// Between a run and the page that shows it (ui/pages/run_page.h): RunView,
// what every run asks of its page, and PageRun, what the page hands its
// run (the reports its window gets, the title-bar close and its timer).
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <string>

#include "ui/win/page_base2.h"

namespace zem::ui::pages {

// What both runs ask of the page that shows them.
class RunView {
 public:
  // The page: prompts open over it, its window gets the reports.
  virtual page_base2& page() = 0;
  // The bar, the percent label and the status line.
  virtual void ShowProgress(int percent, const std::wstring& status) = 0;
  // Runs the page's timer once, |ms| from now; the page then calls the
  // run's OnTimer.
  virtual void StartTimer(unsigned ms) = 0;
  virtual void Hide() = 0;

 protected:
  ~RunView() = default;
};

class PageRun {
 public:
  // A WM_SETUP_MSG record (wParam as delivered).
  virtual void OnProcessSetupMsg(WPARAM record) = 0;
  // The title-bar close; true when the window may close.
  virtual bool DoCloseQuery() = 0;
  // The page's timer ran out.
  virtual void OnTimer() = 0;

 protected:
  ~PageRun() = default;
};

}  // namespace zem::ui::pages
