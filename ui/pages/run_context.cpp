/*
 * Returns a value-initialised RunContext with whatever defaults its members declare.
 */
#include "ui/pages/run_context.h"

namespace zem::ui::pages {

RunContext DefaultRunContext() { return RunContext(); }

}  // namespace zem::ui::pages
