/*
 * Builds the progress animation, draws the progress and runs the modal prompts for the pages that
 * show a run. The prompt helpers open their window through OpenPageWindow and report a failure to
 * do so as kNoPrompt, or just trace it for the failure notice. Otherwise they turn the result of
 * ShowPromptModal into the caller's enum, where kPromptConfirm alone counts as agreement. State
 * that outlives a call, such as the prompt-open flag, belongs to the caller.
 */
#include "pages/install_steps.h"

#include <memory>
#include <utility>

#include "base/win/com_ptr.h"
#include "base/win/trace.h"
#include "pages/page_support.h"
#include "ui/win/skin_engine_loader.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {

using zem::win::ComPtr;
using zem::win::Trace;

ComPtr<IUnknown> CreateProgressAnimator() {
  constexpr int kFrameRate = 20;
  constexpr int kCurve = 6;
  ComPtr<IUnknown> object;
  SkinFactory* factory = CurrentSkinFactory();
  if (!factory || FAILED(factory->CreateObject(kSkinObjectAnimator, object.Receive())) || !object) {
    return ComPtr<IUnknown>();
  }
  // The null checks on clock and animator stand in for the HRESULTs: an object lacking one of the
  // interfaces is still returned, only without that setting.
  ComPtr<SkinAnimation> clock;
  object->QueryInterface(IID_SkinAnimation, reinterpret_cast<void**>(clock.Receive()));
  if (clock) clock->SetFrameRate(kFrameRate);
  ComPtr<ISkinAnimator> animator;
  object->QueryInterface(IID_ISkinAnimator, reinterpret_cast<void**>(animator.Receive()));
  if (animator) animator->SetCurve(kCurve);
  return object;
}

void ShowInstallProgress(const page_base2& page, int bar_id, int label_id, int percent) {
  if (percent > 100 || !page.window()) return;
  if (ISkinView* bar = page.window()->FindControl(bar_id, 1)) {
    ComPtr<ISkinProgress> progress;
    bar->QueryInterface(IID_ISkinProgress, reinterpret_cast<void**>(progress.Receive()));
    if (progress) progress->SetPosition(percent);
    bar->Redraw(0, 0);
  }
  // The doubled percent sign gives a literal one, so 45 shows as "45%".
  page.SetControlText(label_id, SubstituteNumber(L"%d%%", percent));
  if (ISkinView* label = page.window()->FindControl(label_id, 1)) label->Redraw(1, 0);
}

CopyRetryAnswer AskToRetryCopy(const page_base2& page, const std::wstring& file, const char* who) {
  zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupRetry", kPageSetupRetry);
  if (!prompt) {
    Trace(who, L"retry prompt cannot be opened; skipping " + file);
    return CopyRetryAnswer::kNoPrompt;
  }
  // The file name must be handed over before the prompt runs, since ShowPromptModal returns only
  // with the user's answer.
  InvokePage(prompt.Get(), MakeNamedCall(L"InstallFail", nullptr, {file.c_str()}).Get());
  return page.ShowPromptModal(prompt.Get()) == kPromptConfirm ? CopyRetryAnswer::kRetry : CopyRetryAnswer::kGiveUp;
}

CancelAnswer AskToCancel(const RunSession& session, const page_base2& page, bool in_progress, bool* prompt_open,
                         const char* who) {
  zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupCancel", kPageSetupCancel);
  if (!prompt) {
    Trace(who, L"cancel prompt cannot be opened");
    return CancelAnswer::kNoPrompt;
  }
  // The flag is raised before the modal prompt starts, so that code running while it is open can
  // see it. A prompt that failed to open has returned above, so no pause is posted without its
  // resume.
  if (in_progress) {
    *prompt_open = true;
    session.PostToMainDialog(setup_msgs::kCmdPause, 0);
  }
  int result = page.ShowPromptModal(prompt.Get());
  // Resume is posted whatever the answer, to pair with the pause above, even when the user
  // confirms the cancel.
  if (in_progress) session.PostToMainDialog(setup_msgs::kCmdResume, 0);
  return result == kPromptConfirm ? CancelAnswer::kConfirmed : CancelAnswer::kGoOn;
}

ClientPrompt AskToCloseClient(const page_base2& page, const wchar_t* prompt_call, const char* who) {
  zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupRetry", kPageSetupRetry);
  if (!prompt) {
    Trace(who, L"running-client prompt cannot be opened");
    return ClientPrompt::kNoPrompt;
  }
  InvokePage(prompt.Get(), MakeNamedCall(prompt_call, nullptr, {L""}).Get());
  // A prompt closed in any way other than by confirming keeps the client running.
  return page.ShowPromptModal(prompt.Get()) == kPromptConfirm ? ClientPrompt::kClose : ClientPrompt::kKeep;
}

void ShowFailureNotice(const page_base2& page, const char* who) {
  zem::win::ComPtr<ISkinWindow> notice = OpenPageWindow(L"CEDSetupFailure", kPageSetupFailure);
  if (!notice) {
    Trace(who, L"failure notice cannot be opened");
    return;
  }
  Trace(who, L"failure notice");
  page.ShowPromptModal(notice.Get());
}

void HidePageWindow(const page_base2& page) {
  if (ComPtr<ISkinWindow> own = page.SkinWindow()) own->Show(0, SW_HIDE);
}

}  // namespace zem::ui::pages
