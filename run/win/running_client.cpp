/*
 * Settles whether a running client is ended before the caller goes on, and returns the outcome as
 * one value.
 */
#include "run/win/running_client.h"

#include "base/win/trace.h"

namespace zem::run {

RunningClient EndRunningClient(RunMachine& machine, bool running, const std::function<ClientPrompt()>& ask,
                               const char* who) {
  if (!running) return RunningClient::kNotRunning;
  if (ask) {
    switch (ask()) {
      case ClientPrompt::kNoPrompt:
        return RunningClient::kNoPrompt;
      case ClientPrompt::kKeep:
        win::Trace(who, L"the user keeps the running client");
        return RunningClient::kKept;
      // Of the three answers, this one alone leaves the switch and reaches the call that ends the
      // client.
      case ClientPrompt::kClose:
        break;
    }
  } else {
    win::Trace(who, L"nobody to ask: closing the running client");
  }
  machine.EndClientProcesses();
  return RunningClient::kEnded;
}

}  // namespace zem::run
