// RunSession: the state of one run of the installer or the uninstaller,
// owned by the program's run (RunInstaller, RunUninstaller) for as long as
// pages can open, and handed to every page by the page table
// (pages/setup_pages.h).
//
//   context        what the program learnt at start-up (run_context.h)
//   machine        what the run does to the computer (run_machine.h)
//   install facts  what the welcome page's detect step found
//                  (install_detect.h), for the plans of the pages after it
//   tray icon      the run's notification-area icon (tray_icon.h)
//   counters       the run-wide counters of the progress views: they
//                  outlive a page, as the percent tables count across
//                  the pages of one run
//   report         the run's report ("/REPORT", run/run_report.h), which
//                  the pages and runs fill as they go; none without the
//                  switch
//
//   main dialog    the hidden main dialog's window, which the run's
//                  pages send their commands to (WM_SETUP_CMD); the
//                  program sets it as the dialog initialises
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/win/thread_checker.h"
#include "run/install_plan.h"
#include "protocol/win/setup_messages.h"
#include "run/run_report.h"
#include "run/win/run_context.h"
#include "run/win/run_machine.h"

namespace zem::run {

class CTrayICon;

// The counters of a progress view: reports counted so far (extracted
// files, deleted files) and the last percent reached.
struct ProgressCounters {
  int files = 0;
  int deletions = 0;
  int last_percent = 0;
};

class RunSession {
 public:
  // |machine| must outlive the session.
  RunSession(RunContext context, RunMachine& machine);
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // The main dialog's window; null before the program sets it.
  void SetMainDialog(HWND window) { main_dialog_ = window; }
  HWND main_dialog() const { return main_dialog_; }
  // Posts WM_SETUP_CMD |command| with |argument| to the main dialog when
  // its window exists. True when posted.
  bool PostToMainDialog(WPARAM command, LPARAM argument) const;
  // Asks the main dialog to extract the product into |folder| with reports
  // to |report_to| (WM_SETUP_CMD 114; the main dialog frees the request).
  // |created_folders|: what the run made for it, the outermost first (a
  // run that ends early removes them again when empty). Nothing without a
  // report window or main dialog. True when posted.
  [[nodiscard]] bool RequestExtraction(HWND report_to, const std::wstring& folder,
                                       std::vector<std::wstring> created_folders) const;

  const RunContext& context() const { return context_; }
  RunContext& mutable_context() { return context_; }
  RunMachine& machine() const { return machine_; }
  CTrayICon& tray_icon() { return *tray_icon_; }
  const InstallFacts& install_facts() const { return install_facts_; }
  void SetInstallFacts(InstallFacts facts) { install_facts_ = std::move(facts); }
  ProgressCounters& install_counters() { return install_counters_; }
  ProgressCounters& removal_counters() { return removal_counters_; }
  // Set once a removal's worker has ended having refused its folder
  // (nothing in it removed): the run then ends as failed.
  void NoteRemovalRefused() { removal_refused_ = true; }
  bool removal_refused() const { return removal_refused_; }

  // The run's report; |sink| must outlive the session (null: none).
  void SetReportSink(RunReportSink* sink) { report_sink_ = sink; }
  // The report to fill; null when the run writes none.
  RunReport* report() { return report_sink_ ? &report_sink_->report() : nullptr; }
  // The run's kind and folder, once known.
  void ReportRun(const wchar_t* kind, const std::wstring& folder);
  // A step of |phase| came to |result|: noted and saved.
  void ReportStep(const char* phase, const std::wstring& name, StepResult result);
  // A progress report (NoteProgressReport): noted; saved when it ends a
  // part of the run (the extraction's end) and every 100 files.
  void ReportProgress(const protocol::SetupMsg& msg, uint64_t bytes);

 private:
  win::ThreadChecker ui_thread_;
  RunContext context_;
  RunMachine& machine_;
  HWND main_dialog_ = nullptr;
  std::unique_ptr<CTrayICon> tray_icon_;
  InstallFacts install_facts_;
  ProgressCounters install_counters_;
  ProgressCounters removal_counters_;
  bool removal_refused_ = false;
  RunReportSink* report_sink_ = nullptr;
  const char* report_phase_ = "start";
};

}  // namespace zem::run
