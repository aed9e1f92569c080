#include "ui/pages/run_context.h"

#include <utility>

#include "system/environment.h"

namespace zem::ui::pages {
namespace {

RunContext& Slot() {
  static RunContext* context = new RunContext(DefaultRunContext());
  return *context;
}

}  // namespace

RunContext DefaultRunContext() {
  RunContext context;
  context.setup_module_folder = system::GetTempSetupModuleFolder();
  return context;
}

void SetRunContext(RunContext context) { Slot() = std::move(context); }

const RunContext& CurrentRunContext() { return Slot(); }

}  // namespace zem::ui::pages
