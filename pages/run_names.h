// The pages speak the run layer's names (run/, run/win/) as their own: the
// plans, the runs, the session and its machine.
#pragma once

namespace zem::run {}

namespace zem::ui::pages {

using namespace ::zem::run;

}  // namespace zem::ui::pages
