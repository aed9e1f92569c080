// The plan of one install run: what the run does, from closing a running
// client to the last link, in which order, with the data each step needs;
// and what the progress view shows for each report on the way.
//
// A run is detected, planned, then applied. The detect step (through the
// run's machine, run/win/install_detect.h) gathers the facts of this
// computer (InstallFacts); BuildInstallPlan turns the run's kind, the
// install configuration, those facts and the user's choices into the whole
// run; the welcome page applies the steps before the install page, the
// install run (run/win/install_run.h) the rest. A new step is a new
// InstallStep, its row in BuildInstallPlan and its case in the one switch
// of the page that applies it (a switch the compiler checks is complete).
//
// Portable: numbers, texts and UI string IDs only; no window, no file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/setup_codes.h"
#include "config/install_config.h"

namespace zem::run {

// Who the run is for. A plug-in run, once its notice has closed, is a
// silent one.
enum class InstallRunKind { kNormal, kSilent, kPlugIn, kHandset, kIncremental };

// What asked for the run: the command line's switches and the install
// configuration's mode, as the program reads them, or the named calls a
// page was given ("NOSHOW", "UsbPhone", "Incremental"), which carry the
// same request from page to page.
struct RunRequest {
  bool silent = false;       // NOSHOW, or PlugsMan once its notice showed
  bool plug_in = false;      // PlugsMan
  bool handset = false;      // UsbPhone
  bool incremental = false;  // the configuration's mode "1"
};

// The one rule of a run's kind: an update first, then a handset, a plug-in
// and a silent run; anything else is attended.
[[nodiscard]] InstallRunKind DecideInstallRunKind(const RunRequest& request);
// The request of a command line: |no_show|, |plug_in|, |handset| switches
// and the configuration's |mode|. Mode "1" is an update whatever the
// switches; the switches count only with mode "0" (a full install); any
// other mode is an attended run.
[[nodiscard]] RunRequest RunRequestOf(bool no_show, bool plug_in, bool handset, const std::wstring& mode);

// Nobody is there to ask: the client is closed without asking and the
// earlier installation removed without a prompt.
[[nodiscard]] bool RunsWithoutAsking(InstallRunKind kind);

// What the detect step found on this computer before the run changed
// anything.
struct InstallFacts {
  // The client runs (its single-instance mutex exists).
  bool client_running = false;
  // The earlier installation's uninstaller, when a file exists there; empty:
  // none found. |earlier_uninstaller_may_run|: it lies where no ordinary
  // user can change it, so it may run with the installer's rights
  // (otherwise the installer's own uninstall worker removes the
  // installation); the start checks it again.
  std::wstring earlier_uninstaller;
  bool earlier_uninstaller_may_run = false;
  // The folder the registered installation records, and the default one.
  std::wstring recorded_folder;
  std::wstring default_folder;
  // The folder "/DIR=" chose; empty without the switch.
  std::wstring chosen_folder;
  // The log the earlier uninstaller is asked to write ("/LOG="); empty: none.
  std::wstring earlier_uninstaller_log;
  // The earlier installation's folder carries the install marker naming
  // it: an install of ours, which an update replaces in place (staged,
  // swapped, and rolled back on any failure) instead of removing it first.
  bool earlier_is_ours = false;
  // Something already stands under the name an update in place of that
  // installation works under (beside its folder) that the start did not
  // end as an update of ours: anyone may make folders beside an install
  // folder outside Program Files. The update cannot be staged there, so
  // the earlier installation is replaced as one not of ours is; what
  // stands there is left alone.
  bool update_work_taken = false;
  // What the product package writes (paths relative to the install
  // folder, from its catalog).
  std::vector<std::wstring> product_files;

  [[nodiscard]] bool earlier_found() const { return !earlier_uninstaller.empty(); }
  // The earlier installation's folder: its uninstaller's, without the name.
  [[nodiscard]] std::wstring earlier_folder() const;
};

// The page the run shows in: the one-click page installs every kind of
// run; the wizard only a normal one, into the folder the user chose.
enum class InstallPage { kOneClick, kWizard };

// How often a run's waits look, and how long they last at most: the
// runtime's msiexec (left to finish after its limit, the run failed) and
// the earlier uninstaller (the run ends, 1603).
inline constexpr unsigned kRuntimePollMs = 250;
inline constexpr unsigned kEarlierRemovalPollMs = 1000;
struct RunLimits {
  unsigned runtime_ms = 10 * 60 * 1000;
  unsigned earlier_removal_ms = 10 * 60 * 1000;
};

struct InstallChoices {
  InstallPage page = InstallPage::kOneClick;
  // The install folder: the wizard's folder box, or the folder the
  // one-click page was given.
  std::wstring folder;
  // The links the install worker makes (the wizard's; the one-click page
  // makes every link).
  bool desktop_shortcut = true;
  bool quick_launch_shortcut = true;
  RunLimits limits;
};

// The steps, in the order a plan lists them, by the page that applies them
// (StepPhase). Data a step uses is in its PlannedStep, as the comment says.
enum class InstallStep {
  // The welcome page, before the install page opens.
  kCloseClient,          // a running client ends ("ZEM.exe", then its guard);
                         //   |ask|: only when the user agrees (else the run
                         //   ends as abandoned, 117)
  kAskToRemoveEarlier,   // the user agrees to remove the earlier
                         //   installation (else 117)
  kConfirmProduct,       // the installer's own package is intact (else the
                         //   run ends, 1603)
  kRemoveEarlier,        // the earlier installation goes: |path| its
                         //   uninstaller, started with |parameters| when it
                         //   may run (else the installer's own worker
                         //   removes |folder|), asked to write |log|; waited for |limit_ms|, by
                         //   blocking (|block|) or polling every |poll_ms|
  // The install page, before and with the extraction.
  kEndGuardProcess,      // "ZEM-Guard.exe" of the installed client ends
  kUnregisterDlls,       // each of |files|; one 110 each
  kDeleteFiles,          // each of |files|; one 113 each
  kBeginUpdate,          // an update in place of |folder| begins: its work
                         //   folder, the records' snapshot, the journal;
                         //   |files| the old version's DLLs the run
                         //   unregisters before the swap, |new_dlls| the
                         //   new version's (full paths)
  kStageInstalled,       // the installed |folder| as hard links into the
                         //   staged folder |path|, less |files| (relative:
                         //   what the package writes anew)
  kPrepareFolder,        // |folder|, admin-only outside Program Files
  kExtract,              // the product into |folder| (103, 104 per file, 105)
  // The install page, once the extraction has ended well.
  kSwap,                 // the staged folder takes |folder|'s place, the old
                         //   version goes aside; |files| are unregistered
                         //   first (the old version's DLLs)
  kRegisterDlls,         // each of |files|; one 109 each
  kReportUpdated,        // the update's end (111 with value 1)
  kVcRuntime,            // the VC runtime from |folder|, when it is missing;
                         //   looked at every |poll_ms|, failed after |limit_ms|
  kInstallWorker,        // marks |folder|, then registry records (107), DLLs
                         //   (109), links (111) by the plan's worker set-up
};

enum class StepPhase {
  kBeforeInstallPage,  // the welcome page
  kInstall,            // the install page's begin, up to the extraction
  kAfterExtraction,    // the install page, once the extraction ended well
};

[[nodiscard]] StepPhase PhaseOf(InstallStep step);
// The step's name in the log ("close client", "extract", ...).
[[nodiscard]] const wchar_t* StepName(InstallStep step);

struct PlannedStep {
  InstallStep step = InstallStep::kExtract;
  std::vector<std::wstring> files;
  std::wstring folder;
  std::wstring path;
  std::wstring parameters;
  std::wstring log;
  std::vector<std::wstring> new_dlls;
  bool ask = false;
  bool block = false;
  unsigned poll_ms = 0;
  unsigned limit_ms = 0;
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
  std::wstring folder;  // the install folder
  std::vector<PlannedStep> steps;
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

  [[nodiscard]] bool Has(InstallStep step) const;
  // The steps' kinds, in order.
  [[nodiscard]] std::vector<InstallStep> StepKinds() const;
  // The index of the first step of |phase|; steps.size() when none.
  [[nodiscard]] size_t FirstStepOf(StepPhase phase) const;
};

// The earlier installation is ours and the run's target is its folder: the
// run updates it in place (kBeginUpdate ... kSwap) and never removes it
// first. |folder|: the install page's folder; empty before it is known
// (the welcome page), when the "/DIR=" folder or else the earlier one is
// the target. Never for a handset run.
[[nodiscard]] bool UpdatesInPlace(InstallRunKind kind, const InstallFacts& facts, const std::wstring& folder);

// Why the install folder is the one.
enum class FolderReason {
  kHandset,   // a handset run's "-p " folder
  kDirSwitch, // "/DIR="
  kEarlier,   // the earlier installation's folder
  kRecorded,  // the folder the uninstall entry records
  kDefault,   // "<Program Files>\ZEM"
};

// The folder a one-click run (silent, plug-in, handset, incremental, or
// the attended one-click button) installs into: a handset run's folder;
// else the "/DIR=" folder; else the earlier installation's; else the
// recorded folder; else the default one. The pages and the dry run both
// take it from here. |why| may be null.
[[nodiscard]] std::wstring OneClickInstallFolder(InstallRunKind kind, const InstallFacts& facts,
                                                 const std::wstring& handset_folder, FolderReason* why = nullptr);

InstallPlan BuildInstallPlan(InstallRunKind kind, const config::InstallConfig& config, const InstallFacts& facts,
                             const InstallChoices& choices);

// "<folder>\build.ini", the install's set-up file.
[[nodiscard]] std::wstring BuildIniPathIn(const std::wstring& folder);

// The plan as log lines: the kind, the page, the folder, then one line a
// step with its data, and the end actions.
[[nodiscard]] std::vector<std::wstring> DescribeInstallPlan(const InstallPlan& plan);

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

}  // namespace zem::run
