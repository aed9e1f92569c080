// The steps of the product install that the one-click page and the wizard
// page share: the percent of a full install's extracted file, the progress
// bar and label, the prompts of the progress view (retry a file in use,
// cancel) and the machine steps after the extraction (runtime, install
// worker, the client). Each page keeps its own state and counters; these
// helpers keep none.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "workers/install.h"
#include "ui/pages/page_support.h"
#include "ui/win/page_base2.h"

namespace zem::ui::pages {

// The percent a full (not incremental) install shows for its |k|-th
// extracted file: k / 28, at least 1, at most 96.
[[nodiscard]] int FullInstallFilePercent(int k);

// The display rule of the progress view: the bar and the status line
// change when the percent rises, or when the number of files extracted so
// far is a multiple of 10.
[[nodiscard]] inline bool ProgressShown(int last_percent, int percent, int extracted_count) {
  return last_percent < percent || extracted_count % 10 == 0;
}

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
CancelAnswer AskToCancel(const page_base2& page, bool in_progress, bool* prompt_open, const char* who);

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
void EndRunAsFailed(const page_base2& page, bool attended, const char* who);

// Asks the main dialog to extract the product into |folder| with reports
// to |page_window| (WM_SETUP_CMD 114; the main dialog frees the request).
// |created_folders|: what the page made for the run (ExtractRequest).
// Nothing without a page window or main dialog. True when posted.
[[nodiscard]] bool RequestProductExtraction(HWND page_window, const std::wstring& folder, const char* who,
                                            std::vector<std::wstring> created_folders = {});

// "<folder>\ZEM.exe", "<folder>\build.ini".
std::wstring ClientPathIn(const std::wstring& folder);
std::wstring BuildIniPathIn(const std::wstring& folder);

// Installs the VC runtime from "<folder>\vc_red.msi" when it is missing,
// and waits for it.
void InstallVcRuntimeIfMissing(const std::wstring& folder, const char* who);

// The install worker's configuration for a page.
struct InstallWorkerChoices {
  bool handset = false;  // no shortcuts, no registry records
  bool startup_shortcut = true;
  bool desktop_shortcut = true;
  bool quick_launch_shortcut = true;
  bool program_group_shortcut = true;
};
// Writes the install marker into |folder| (system/install_marker.h), then
// configures |worker| for |folder| with reports to |page_window| and starts
// its thread. False when the thread did not start: nothing will report.
[[nodiscard]] bool StartInstallWorker(workers::CInstall& worker, HWND page_window, const std::wstring& folder,
                        const InstallWorkerChoices& choices);

// Starts "<folder>\ZEM.exe" without waiting, for the desktop's user and
// never with the installer's rights (system/desktop_user_launch.h).
void LaunchClientIn(const std::wstring& folder);

// Hides the page's window (Show(0, SW_HIDE)).
void HidePageWindow(const page_base2& page);

}  // namespace zem::ui::pages
