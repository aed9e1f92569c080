#include "ui/pages/run_session.h"

#include <utility>

#include "ui/pages/tray_icon.h"

namespace zem::ui::pages {

RunSession::RunSession(RunContext context, RunMachine& machine)
    : context_(std::move(context)),
      machine_(machine),
      tray_icon_(std::make_unique<CTrayICon>(machine_, context_.setup_module_folder)) {}

// A started icon is removed with the session at the latest.
RunSession::~RunSession() = default;

}  // namespace zem::ui::pages
