#include "ui/pages/run_context.h"

#include "system/environment.h"

namespace zem::ui::pages {

RunContext DefaultRunContext() {
  RunContext context;
  context.setup_module_folder = system::GetTempSetupModuleFolder();
  return context;
}

}  // namespace zem::ui::pages
