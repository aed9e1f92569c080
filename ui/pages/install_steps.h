// The pieces of the progress views that the install and removal runs share:
// the animation, the progress bar and label, the prompts of the progress
// view (retry a file in use, cancel, the failure notice), the reports held
// while a prompt is open and the request for the product's extraction.
// These helpers keep no state.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "ui/pages/page_support.h"
#include "ui/pages/run_session.h"
#include "ui/win/page_base2.h"

namespace zem::ui::pages {

// The install pages' animation object (kind 36, 20 frames a second, curve
// 6); null without an engine.
zem::win::ComPtr<IUnknown> CreateProgressAnimator();

// Sets the progress bar |bar_id| of |page| to |percent| and redraws it,
// and the label |label_id| to "<percent>%"; nothing when |percent| > 100.
void ShowInstallProgress(const page_base2& page, int bar_id, int label_id, int percent);

// Asks with the retry prompt (CEDSetupRetry, "InstallFail" with |file|),
// modally over |page|.
enum class CopyRetryAnswer { kRetry, kGiveUp, kNoPrompt };
CopyRetryAnswer AskToRetryCopy(const page_base2& page, const std::wstring& file, const char* who);

// The cancel prompt (CEDSetupCancel) modally over |page|. When
// |in_progress| (the progress view shows), |*prompt_open| is set before
// the prompt runs and the extraction is paused (118) meanwhile, resumed
// (119) afterwards; the caller resets |*prompt_open| as its page says.
enum class CancelAnswer { kConfirmed, kGoOn, kNoPrompt };
CancelAnswer AskToCancel(const RunSession& session, const page_base2& page, bool in_progress, bool* prompt_open,
                         const char* who);

// Completions (105 extraction ended, 111 shortcut made) that arrive while
// the cancel prompt is open are not acted on then; a page keeps them here
// and acts on them once the user chooses to go on, so that the run never
// stops short of the finish view.
//
// A file that could not be written (104 with 0) while the prompt is open
// is not dropped either: KeepFailedFileForLater answers it with "write it
// again", and the extraction, paused while the prompt is open, writes it
// again once the user goes on; should it fail again, the retry prompt asks
// about it then. False for any other record.
[[nodiscard]] bool KeepFailedFileForLater(SetupMsg* msg);

class HeldCompletions {
 public:
  // Keeps a copy of |msg| when it is a completion.
  void KeepIfCompletion(const SetupMsg& msg);
  // The kept records, in arrival order; none are kept afterwards.
  std::vector<SetupMsg> Take();
  void Clear() { held_.clear(); }

 private:
  std::vector<SetupMsg> held_;
};

// Ends a run whose product extraction failed (an ended extraction with
// value 0, which the main dialog also reports when the extraction cannot
// start, or a file an unattended run could not write): an attended run
// shows the failure notice (CEDSetupFailure) modally over |page|; then, or
// at once for an unattended run or a notice that cannot be opened, the
// main dialog is asked to quit with reason 0. It removes what the
// extraction created, and the run's exit code is 1603.
void EndRunAsFailed(const RunSession& session, const page_base2& page, bool attended, const char* who);

// Asks the main dialog to extract the product into |folder| with reports
// to |page_window| (WM_SETUP_CMD 114; the main dialog frees the request).
// |created_folders|: what the page made for the run (ExtractRequest).
// Nothing without a page window or main dialog. True when posted.
[[nodiscard]] bool RequestProductExtraction(const RunSession& session, HWND page_window, const std::wstring& folder,
                                            const char* who,
                                            std::vector<std::wstring> created_folders = {});

// "<folder>\build.ini".
std::wstring BuildIniPathIn(const std::wstring& folder);

// Hides the page's window (Show(0, SW_HIDE)).
void HidePageWindow(const page_base2& page);

}  // namespace zem::ui::pages
