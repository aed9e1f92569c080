/*
 * Supplies a context holding just the defaults its members declare.
 */
#include "run/win/run_context.h"

namespace zem::run {

RunContext DefaultRunContext() { return RunContext(); }

}  // namespace zem::run
