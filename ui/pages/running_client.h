// The running client before an install or a removal: ended at once in a
// run nobody watches, otherwise only when the user agrees in the
// running-client prompt (CEDSetupRetry, mode "Install_Runing" or
// "Uninstall_Runing") shown modally over the page.
//
// Threads: user-interface thread only.
#pragma once

#include "ui/pages/run_machine.h"
#include "ui/win/page_base2.h"

namespace zem::ui::pages {

enum class RunningClient {
  kNotRunning,  // nothing to do
  kEnded,       // the client and its guard process were ended
  kKept,        // the user keeps the client: the run ends here
  kNoPrompt,    // the prompt could not be opened: the step is given up
};

// |running|: whether the client runs, as the caller checks it.
// |prompt_call|: the prompt's named call. |who|: the caller, for the trace.
RunningClient EndRunningClient(const page_base2& page, RunMachine& machine, bool running, bool ask,
                               const wchar_t* prompt_call, const char* who);

}  // namespace zem::ui::pages
