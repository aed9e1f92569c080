/*
 * Decides whether a run may go on while the client is running, and ends the client's processes if
 * so. The caller passes in its own check of |running|, and only kNotRunning and kEnded leave the
 * way free.
 */
#include "ui/pages/running_client.h"

#include "base/win/com_ptr.h"
#include "base/win/trace.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {

RunningClient EndRunningClient(const page_base2& page, RunMachine& machine, bool running, bool ask,
                               const wchar_t* prompt_call, const char* who) {
  if (!running) return RunningClient::kNotRunning;
  if (ask) {
    zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupRetry", kPageSetupRetry);
    if (!prompt) {
      win::Trace(who, L"running-client prompt cannot be opened");
      return RunningClient::kNoPrompt;
    }
    InvokePage(prompt.Get(), MakeNamedCall(prompt_call, nullptr, {L""}).Get());
    // Any answer other than the confirm button, such as closing the prompt, counts as keeping the
    // client.
    if (page.ShowPromptModal(prompt.Get()) != kPromptConfirm) {
      win::Trace(who, L"the user keeps the running client");
      return RunningClient::kKept;
    }
  } else {
    win::Trace(who, L"nobody to ask: closing the running client");
  }
  machine.EndClientProcesses();
  return RunningClient::kEnded;
}

}  // namespace zem::ui::pages
