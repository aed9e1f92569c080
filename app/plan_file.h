// The installer's dry run ("/PLAN=FILE", run/dry_run.h): the facts read and
// the plan made as a real run makes them, written as JSON; nothing on the
// machine is changed (no earlier installation removed, no update cut short
// ended, no folder kept, no record, link or file written but the plan
// file).
//
// Threads: the user-interface thread.
#pragma once

#include <windows.h>

#include <string>

#include "base/link_scope.h"
#include "run/dry_run.h"
#include "run/win/run_context.h"
#include "run/win/run_machine.h"

namespace zem::app {

// Detects and plans the run of |kind| (|handset_folder|: a handset run's
// "-p " folder) with |context|, as the pages do for the one-click run.
run::DryRun PlanDryRun(HINSTANCE resources, run::RunMachine& machine, const run::RunContext& context,
                       run::InstallRunKind kind, const std::wstring& handset_folder, LinkScope link_scope);

// Writes |dry_run| to |path| whole (system/durable_file.h); false (traced)
// when it cannot be written.
[[nodiscard]] bool WritePlanFile(const std::wstring& path, const run::DryRun& dry_run);

}  // namespace zem::app
