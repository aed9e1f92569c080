// Between a run and the page that shows it (pages/run_page.h): RunView,
// what every run asks of its page, and PageRun, what the page hands its
// run (the reports its window gets, the title-bar close and its timer).
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <string>

namespace zem::run {

// The answers of the prompts a run asks through its view.
enum class CopyRetryAnswer { kRetry, kGiveUp, kNoPrompt };
enum class CancelAnswer { kConfirmed, kGoOn, kNoPrompt };
enum class ClientPrompt { kClose, kKeep, kNoPrompt };

// What both runs ask of the page that shows them. Prompts are modal over
// the view; kNoPrompt when the prompt could not be opened.
class RunView {
 public:
  // The window that gets the run's reports (the workers', and the ones the
  // run sends itself); null once it is gone.
  virtual HWND ReportWindow() = 0;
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

}  // namespace zem::run
