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
#include "pages/page_support.h"
#include "pages/run_names.h"
#include "run/win/run_session.h"
#include "run/win/run_view.h"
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
CopyRetryAnswer AskToRetryCopy(const page_base2& page, const std::wstring& file, const char* who);

// The running-client prompt (CEDSetupRetry with the named call
// |prompt_call|, "Install_Runing" or "Uninstall_Runing"), modally over
// |page|.
ClientPrompt AskToCloseClient(const page_base2& page, const wchar_t* prompt_call, const char* who);

// The cancel prompt (CEDSetupCancel) modally over |page|. When
// |in_progress| (the progress view shows), |*prompt_open| is set before
// the prompt runs and the extraction is paused (118) meanwhile, resumed
// (119) afterwards; the caller resets |*prompt_open| as its page says.
CancelAnswer AskToCancel(const RunSession& session, const page_base2& page, bool in_progress, bool* prompt_open,
                         const char* who);

// The failure notice (CEDSetupFailure) modally over |page|; traced when it
// cannot be opened.
void ShowFailureNotice(const page_base2& page, const char* who);

// Hides the page's window (Show(0, SW_HIDE)).
void HidePageWindow(const page_base2& page);

}  // namespace zem::ui::pages
