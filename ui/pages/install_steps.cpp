/*
 * Gives an install run its progress display, its modal prompts and its requests to the main
 * dialog, which are posted as pause, resume, extract and quit commands. A retry or cancel prompt
 * that cannot be opened yields an answer of its own, so the caller decides how the run goes on.
 * Messages that arrive while a cancel prompt is up are either answered with a rewrite or kept in
 * HeldCompletions, to be taken out and handled once the prompt has closed.
 */
#include "ui/pages/install_steps.h"

#include <memory>
#include <new>
#include <utility>

#include "base/win/com_ptr.h"
#include "base/win/trace.h"
#include "base/product_names.h"
#include "ui/pages/page_support.h"
#include "ui/win/skin_engine_loader.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {

using zem::win::ComPtr;
using zem::win::Trace;

// Returns an empty pointer when there is no factory or object. Frame rate and curve are optional:
// an object lacking either interface is still returned, just without that setting.
ComPtr<IUnknown> CreateProgressAnimator() {
  constexpr int kFrameRate = 20;
  constexpr int kCurve = 6;
  ComPtr<IUnknown> object;
  SkinFactory* factory = CurrentSkinFactory();
  if (!factory || FAILED(factory->CreateObject(kSkinObjectAnimator, object.Receive())) || !object) {
    return ComPtr<IUnknown>();
  }
  ComPtr<SkinAnimation> clock;
  object->QueryInterface(IID_SkinAnimation, reinterpret_cast<void**>(clock.Receive()));
  if (clock) clock->SetFrameRate(kFrameRate);
  ComPtr<ISkinAnimator> animator;
  object->QueryInterface(IID_ISkinAnimator, reinterpret_cast<void**>(animator.Receive()));
  if (animator) animator->SetCurve(kCurve);
  return object;
}

// A percentage above 100 leaves the display as it was. Bar and label are looked up separately, so
// a missing bar does not stop the label from being updated.
void ShowInstallProgress(const page_base2& page, int bar_id, int label_id, int percent) {
  if (percent > 100 || !page.window()) return;
  if (ISkinView* bar = page.window()->FindControl(bar_id, 1)) {
    ComPtr<ISkinProgress> progress;
    bar->QueryInterface(IID_ISkinProgress, reinterpret_cast<void**>(progress.Receive()));
    if (progress) progress->SetPosition(percent);
    bar->Redraw(0, 0);
  }
  page.SetControlText(label_id, SubstituteNumber(L"%d%%", percent));
  if (ISkinView* label = page.window()->FindControl(label_id, 1)) label->Redraw(1, 0);
}

// Every result but kPromptConfirm counts as giving up. kNoPrompt is kept apart because the caller
// then skips this file without marking the copy as failed.
CopyRetryAnswer AskToRetryCopy(const page_base2& page, const std::wstring& file, const char* who) {
  zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupRetry", kPageSetupRetry);
  if (!prompt) {
    Trace(who, L"retry prompt cannot be opened; skipping " + file);
    return CopyRetryAnswer::kNoPrompt;
  }
  // The file name must reach the page before the modal call, which returns only with the user's
  // answer.
  InvokePage(prompt.Get(), MakeNamedCall(L"InstallFail", nullptr, {file.c_str()}).Get());
  return page.ShowPromptModal(prompt.Get()) == kPromptConfirm ? CopyRetryAnswer::kRetry : CopyRetryAnswer::kGiveUp;
}

// Leaves |*prompt_open| set on return. The caller must clear it before replaying held messages,
// since the replay stops while it is set.
CancelAnswer AskToCancel(const RunSession& session, const page_base2& page, bool in_progress, bool* prompt_open,
                         const char* who) {
  zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupCancel", kPageSetupCancel);
  if (!prompt) {
    Trace(who, L"cancel prompt cannot be opened");
    return CancelAnswer::kNoPrompt;
  }
  // The flag goes up before the modal call so that messages delivered meanwhile are held back
  // instead of advancing the run under the prompt.
  if (in_progress) {
    *prompt_open = true;
    session.PostToMainDialog(setup_msgs::kCmdPause, 0);
  }
  int result = page.ShowPromptModal(prompt.Get());
  // Posted whatever the answer, so each pause is matched; on a confirmed cancel the caller posts
  // its quit after this.
  if (in_progress) session.PostToMainDialog(setup_msgs::kCmdResume, 0);
  return result == kPromptConfirm ? CancelAnswer::kConfirmed : CancelAnswer::kGoOn;
}

// Takes only failed file extractions; true means the message is dealt with. Setting |handled|
// gives the worker the same answer as a retry chosen by the user.
bool KeepFailedFileForLater(SetupMsg* msg) {
  if (!msg || msg->code != setup_msgs::kMsgExtractFile || msg->value != 0) return false;
  Trace(__func__, msg->text + L": written again once the prompt closes");
  msg->handled = 1;
  return true;
}

// Losing kMsgExtractEnded would leave the steps after the extraction undone, so it is copied here
// in order of arrival; other codes are dropped.
void HeldCompletions::KeepIfCompletion(const SetupMsg& msg) {
  if (msg.code == setup_msgs::kMsgExtractEnded || msg.code == setup_msgs::kMsgShortcutCreated) held_.push_back(msg);
}

std::vector<SetupMsg> HeldCompletions::Take() {
  std::vector<SetupMsg> held = std::move(held_);
  // A moved-from vector has unspecified content; clearing it ensures that no message is replayed
  // twice.
  held_.clear();
  return held;
}

// The quit is posted after the notice closes, and also when the notice cannot be opened or nobody
// attends, so the run ends in each case.
void EndRunAsFailed(const RunSession& session, const page_base2& page, bool attended, const char* who) {
  if (attended) {
    zem::win::ComPtr<ISkinWindow> notice = OpenPageWindow(L"CEDSetupFailure", kPageSetupFailure);
    if (notice) {
      Trace(who, L"failure notice");
      page.ShowPromptModal(notice.Get());
    } else {
      Trace(who, L"failure notice cannot be opened");
    }
  }
  // The notice's OK posts the same quit; a second one is never read, since
  // the first ends the main dialog's loop.
  Trace(who, L"the run ends as failed");
  session.PostToMainDialog(setup_msgs::kCmdQuit, setup_msgs::kQuitPlainClose);
}

// False means that nothing was posted, and a request already built is freed here.
bool RequestProductExtraction(const RunSession& session, HWND page_window, const std::wstring& folder, const char* who,
                              std::vector<std::wstring> created_folders) {
  if (!page_window || !session.main_dialog()) return false;
  std::unique_ptr<setup_msgs::ExtractRequest> request(new (std::nothrow) setup_msgs::ExtractRequest());
  if (!request) return false;
  request->folder = folder;
  request->window = page_window;
  request->created_folders = std::move(created_folders);
  Trace(who, L"extract into " + folder);
  // The request lives on the heap because a posted command is handled after this function may have
  // returned.
  if (!session.PostToMainDialog(setup_msgs::kCmdExtract, reinterpret_cast<LPARAM>(request.get()))) return false;
  // From here the request must not be touched, as the receiver may already have freed it.
  request.release();  // the main dialog frees it
  return true;
}

std::wstring BuildIniPathIn(const std::wstring& folder) { return folder + L"\\" + product::kBuildIniName; }

// Does nothing when the page has no window.
void HidePageWindow(const page_base2& page) {
  if (ComPtr<ISkinWindow> own = page.SkinWindow()) own->Show(0, SW_HIDE);
}

}  // namespace zem::ui::pages
