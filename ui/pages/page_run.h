// PageRun: what a page that shows a run (ui/pages/run_page.h) hands that
// run: the reports its window gets, the title-bar close and its timer.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

namespace zem::ui::pages {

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
