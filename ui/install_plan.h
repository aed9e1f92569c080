// The plan of one install run: what the run does, in which order, and what
// the progress view shows for each report on the way.
//
// BuildInstallPlan decides everything a run's kind and the user's choices
// change; the run (ui/pages/install_run.h) carries the plan out step by
// step and the pages only show it. A new step of the install is a new
// InstallStep, its row in the plan and the one function of the run that
// does it.
//
// Portable: numbers and UI string IDs only; no window, no file.
#pragma once

#include <cstdint>
#include <vector>

#include "base/setup_codes.h"
#include "config/install_config.h"

namespace zem::ui {

// Who the run is for. A plug-in run, once its notice has closed, is a
// silent one.
enum class InstallRunKind { kNormal, kSilent, kPlugIn, kHandset, kIncremental };

// The page the run shows in: the one-click page installs every kind of
// run; the wizard only a normal one, into the folder the user chose.
enum class InstallPage { kOneClick, kWizard };

struct InstallChoices {
  InstallPage page = InstallPage::kOneClick;
  // The links the install worker makes (the wizard's; the one-click page
  // makes every link).
  bool desktop_shortcut = true;
  bool quick_launch_shortcut = true;
};

// The machine steps, in the order the plan lists them. The steps before
// kExtract run when the run begins; kExtract asks the main dialog for the
// extraction; the steps after it run once the extraction has ended well.
enum class InstallStep {
  kEndGuardProcess,  // "ZEM-Guard.exe" of the installed client ends
  kUnregisterDlls,   // each DLL of the unregister list; one 110 each
  kDeleteFiles,      // each file of the delete list; one 113 each
  kPrepareFolder,    // a missing install folder, admin-only outside Program Files
  kExtract,          // the product into the install folder (103, 104 per file, 105)
  kRegisterDlls,     // each DLL of the register list; one 109 each
  kReportUpdated,    // the update's end (111 with value 1)
  kVcRuntime,        // the VC runtime, when it is missing; waited for
  kInstallWorker,    // registry records (107), DLLs (109), links (111)
};

// What the end of a finished run does (Finish, the title-bar close on the
// finish view, the unattended end; and Try-it-now), in order.
enum class FinishAction {
  kCreateShortcuts,        // desktop, quick launch, program group
  kStartupEntry,           // start with the system
  kStartupEntryIfTicked,   // ... when the start-at-boot box is ticked
  kLaunchClient,           // the client, for the desktop's user
  kLaunchClientIfTicked,   // ... when the start-now box is ticked
  kDeleteBuildIni,         // "build.ini" of the install folder
};

// How a report's status line is made.
enum class StatusForm {
  kNone,            // empty
  kUiText,          // UI string |ui_string|
  kUiTextWithText,  // UI string |ui_string| with the report's text for "%s"
  kReportText,      // the report's text as it is
};

// How a report's percent is found.
enum class PercentRule {
  kFixed,               // |fixed|
  kFullInstallFile,     // FullInstallFilePercent of the files extracted so far
  kIncrementalFile,     // IncrementalFilePercent, of the add list's length
  kDeletedFile,         // DeletedFilePercent, of the delete list's length
  kRemovedFile,         // RemovedFilePercent (removal)
};

// The counter a report moves on by one before its percent is found.
enum class ReportCounter { kNone, kFiles, kDeletions };

struct ReportRule {
  int32_t code = 0;
  StatusForm status = StatusForm::kNone;
  int ui_string = 0;
  PercentRule percent = PercentRule::kFixed;
  int fixed = 0;
  ReportCounter counter = ReportCounter::kNone;
};

// The rule of a report with a fixed percent and no counter.
[[nodiscard]] ReportRule FixedReport(int32_t code, StatusForm status, int ui_string, int percent);

// The reports a run shows, and the rule that turns one into a percent and
// a status line. Shared by the install and the removal plans.
struct ProgressRules {
  std::vector<ReportRule> rules;
  int add_count = 0;     // the add list's length (incremental percents)
  int delete_count = 0;  // the delete list's length
  // The counter whose multiples of 10 show a report that does not raise
  // the percent (the display rule).
  ReportCounter display_counter = ReportCounter::kFiles;

  // The rule of |code|; an empty status and 0 for a code without one.
  [[nodiscard]] ReportRule RuleFor(int32_t code) const;
  // The percent of |rule| once its counter reads |count|.
  [[nodiscard]] int PercentOf(const ReportRule& rule, int count) const;
};

struct InstallWorkerSetup {
  bool handset = false;  // no links, no registry records
  bool startup_shortcut = true;
  bool desktop_shortcut = true;
  bool quick_launch_shortcut = true;
  bool program_group_shortcut = true;
};

struct InstallPlan {
  InstallRunKind kind = InstallRunKind::kNormal;
  InstallPage page = InstallPage::kOneClick;
  std::vector<InstallStep> steps;
  std::vector<FinishAction> finish;
  std::vector<FinishAction> try_now;
  ProgressRules progress;
  InstallWorkerSetup worker;
  // Nobody answers prompts: the page is hidden, the tray icon shows the
  // run, a file that cannot be written ends the run as failed, and the
  // finish view ends the run by itself |auto_end_ms| later.
  bool unattended = false;
  unsigned auto_end_ms = 10;
  // A file the user gave up on ends the run unfinished (quit reason 117,
  // exit code 1602; after the percent reaches 100, |auto_end_ms| later)
  // instead of showing the finish view; nothing is asked about later files,
  // nothing is registered after the extraction. Every attended run; an
  // unattended one fails at the first such file instead.
  bool give_up_ends_run = false;
  // The runtime package's install (msiexec) is looked at every
  // |runtime_poll_ms| while the pages go on; one still running after
  // |runtime_limit_ms| ends the run as failed (it is left to finish).
  unsigned runtime_poll_ms = 250;
  unsigned runtime_limit_ms = 10 * 60 * 1000;

  [[nodiscard]] bool Has(InstallStep step) const;
};

InstallPlan BuildInstallPlan(InstallRunKind kind, const config::InstallConfig& config, const InstallChoices& choices);

// The percent tables.
// A full install's |k|-th extracted file: k / 28, at least 1, at most 96.
[[nodiscard]] int FullInstallFilePercent(int k);
// An update's |k|-th extracted file of |add_count| add entries.
[[nodiscard]] int IncrementalFilePercent(int k, int add_count);
// An update's |k|-th deleted file of |delete_count| delete entries.
[[nodiscard]] int DeletedFilePercent(int k, int delete_count);
// A removal's |k|-th file or folder report: k / 28 + 3, at most 96.
[[nodiscard]] int RemovedFilePercent(int k);

// The display rule of a progress view: the bar and the status line change
// when the percent rises, or when the display counter is a multiple of 10.
[[nodiscard]] inline bool ProgressShown(int last_percent, int percent, int display_count) {
  return last_percent < percent || display_count % 10 == 0;
}

}  // namespace zem::ui
