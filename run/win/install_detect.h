// The detect step of an install: the facts of this computer that shape the
// run's plan (run/install_plan.h), read through the run's machine before
// anything is changed.
//
// The earlier installation: in a handset run "<handset folder>\uninst.exe"
// only; otherwise the registered uninstaller path, and when no file exists
// there "<default folder>\uninst.exe". Found when a file exists at the path
// chosen.
//
// Threads: user-interface thread only.
#pragma once

#include <string>

#include "run/install_plan.h"
#include "run/win/run_context.h"
#include "run/win/run_machine.h"

namespace zem::run {

// |handset_folder|: the folder of a handset run's named call.
InstallFacts DetectInstallFacts(RunMachine& machine, const RunContext& context, InstallRunKind kind,
                                const std::wstring& handset_folder);

// The facts as log lines.
std::vector<std::wstring> DescribeInstallFacts(const InstallFacts& facts);

}  // namespace zem::run
