// The real machine of a run: the RunMachine (run/win/run_machine.h) the
// installer and the uninstaller hand their sessions. The one part of the
// user interface's stack that links system/ and workers/: everything the
// pages and the runs do to the computer goes through here.
//
// Threads: user-interface thread only.
#pragma once

#include "run/win/run_machine.h"

namespace zem::machine {

// The machine itself; it lives as long as the process.
run::RunMachine& RealRunMachine();

}  // namespace zem::machine
