// The running client before an install or a removal: ended at once in a
// run nobody watches, otherwise only when the user agrees in the
// running-client prompt (CEDSetupRetry, mode "Install_Runing" or
// "Uninstall_Runing", AskToCloseClient in pages/install_steps.h) shown
// modally over the page.
//
// Threads: user-interface thread only.
#pragma once

#include <functional>

#include "run/win/run_machine.h"
#include "run/win/run_view.h"

namespace zem::run {

enum class RunningClient {
  kNotRunning,  // nothing to do
  kEnded,       // the client and its guard process were ended
  kKept,        // the user keeps the client: the run ends here
  kNoPrompt,    // the prompt could not be opened: the step is given up
};

// |running|: whether the client runs, as the caller checks it. |ask|: the
// prompt; empty in a run nobody watches (the client is closed without
// asking). |who|: the caller, for the trace.
RunningClient EndRunningClient(RunMachine& machine, bool running, const std::function<ClientPrompt()>& ask,
                               const char* who);

}  // namespace zem::run
