// The plan of one removal run (the uninstaller): how the worker is set up,
// whether the run starts and ends by itself, and what the progress view
// shows for each of the uninstall worker's reports. The run
// (run/win/removal_run.h) carries it out; the removal page shows it.
//
//   run                                   profile   links+registry  unregistration
//   confirmed on the page                 the box         yes             yes
//   silent or unattended, recorded folder    no           yes             yes
//   unattended, another folder               no           no              no
//
// Portable.
#pragma once

#include <string>
#include <vector>

#include "run/install_plan.h"

namespace zem::run {

enum class RemovalRunKind {
  kAttended,    // the user confirms on the page
  kSilent,      // "NOSHOW": nobody to ask; a running client is closed
  kUnattended,  // "NODeleteTemp" (an installer's removal of an earlier
                // installation), or a folder that is not the recorded one
};

// What the removal run found before it began.
struct RemovalFacts {
  std::wstring folder;           // the folder removed (the uninstaller's own)
  std::wstring recorded_folder;  // the install folder the uninstall entry records
  // |folder| is not the recorded install folder (compared as Windows
  // compares file names).
  bool outside_install_folder = false;
};

// The removal's steps, in order, applied when the user confirms (or at
// once, when the run starts by itself).
enum class RemovalStep {
  kCloseClient,      // a running client ends; |ask|: only when the user
                     //   agrees (else the run ends as abandoned, 117)
  kUninstallWorker,  // the progress view, then |start_delay_ms| later the
                     //   uninstall worker on |folder|
};

struct PlannedRemovalStep {
  RemovalStep step = RemovalStep::kUninstallWorker;
  bool ask = false;
  std::wstring folder;
  unsigned start_delay_ms = 0;
  // The worker's set-up. The profile goes when the user ticked the box
  // (attended runs only).
  bool profile_from_box = true;
  bool remove_shortcuts_and_registry = true;
  bool skip_unregistration = false;
};

struct RemovalPlan {
  RemovalRunKind kind = RemovalRunKind::kAttended;
  std::wstring folder;
  std::vector<PlannedRemovalStep> steps;
  // The removal starts as the page is decorated, and the done view ends
  // the run |auto_end_ms| later.
  bool starts_by_itself = false;
  unsigned auto_end_ms = 100;
  ProgressRules progress;
};

// A folder that is not the recorded install folder makes an attended run
// unattended (nobody confirms the removal of a folder the entry does not
// name) and keeps the links, the registry and the COM registration.
RemovalPlan BuildRemovalPlan(RemovalRunKind kind, const RemovalFacts& facts);

// The plan as log lines.
[[nodiscard]] std::vector<std::wstring> DescribeRemovalPlan(const RemovalPlan& plan);

}  // namespace zem::run
