#include "ui/pages/run_session.h"

#include <utility>

#include "ui/pages/tray_icon.h"
#include "workers/setup_messages.h"

namespace zem::ui::pages {

RunSession::RunSession(RunContext context, RunMachine& machine)
    : context_(std::move(context)),
      machine_(machine),
      tray_icon_(std::make_unique<CTrayICon>(machine_, context_.setup_module_folder)) {}

// A started icon is removed with the session at the latest.
RunSession::~RunSession() = default;

bool RunSession::PostToMainDialog(WPARAM command, LPARAM argument) const {
  return main_dialog_ && ::IsWindow(main_dialog_) &&
         ::PostMessageW(main_dialog_, workers::WM_SETUP_CMD, command, argument) != FALSE;
}

}  // namespace zem::ui::pages
