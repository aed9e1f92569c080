// The plan of one removal run (the uninstaller): how the worker is set up,
// whether the run starts and ends by itself, and what the progress view
// shows for each of the uninstall worker's reports. The run
// (ui/pages/removal_run.h) carries it out; the removal page shows it.
//
//   run                                   profile   links+registry  unregistration
//   confirmed on the page                 the box         yes             yes
//   silent or unattended, recorded folder    no           yes             yes
//   unattended, another folder               no           no              no
//
// Portable.
#pragma once

#include "ui/install_plan.h"

namespace zem::ui {

enum class RemovalRunKind {
  kAttended,    // the user confirms on the page
  kSilent,      // "NOSHOW": nobody to ask; a running client is closed
  kUnattended,  // "NODeleteTemp" (an installer's removal of an earlier
                // installation), or a folder that is not the recorded one
};

struct RemovalPlan {
  RemovalRunKind kind = RemovalRunKind::kAttended;
  // The removal starts as the page is decorated, and the done view ends
  // the run |auto_end_ms| later.
  bool starts_by_itself = false;
  unsigned auto_end_ms = 100;
  // The delay between the progress view and the worker's start.
  unsigned worker_start_ms = 500;
  // A running client is closed without asking.
  bool close_client_without_asking = false;
  // The worker's set-up. The profile goes when the user ticked the box
  // (attended runs only).
  bool profile_from_box = true;
  bool remove_shortcuts_and_registry = true;
  bool skip_unregistration = false;
  ProgressRules progress;
};

// |outside_install_folder|: the folder removed is not the recorded install
// folder (such a run is unattended whatever its switches).
RemovalPlan BuildRemovalPlan(RemovalRunKind kind, bool outside_install_folder);

}  // namespace zem::ui
