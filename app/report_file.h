// ReportFile: the "/REPORT=FILE" of either program, the RunReportSink the
// run fills (run/run_report.h). Each Save replaces the file whole (a new
// file beside it, flushed, renamed over: system/durable_file.h), so the
// file always holds a whole report, the last phase the run reached. End
// writes the exit code and "ended": true.
//
// A report that cannot be written never ends the run: the first failure
// is said in the log, later saves try again. Without a file (no switch, or
// one that named none) nothing is written.
//
// Threads: the user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/file_switch.h"
#include "run/run_report.h"

namespace zem::app {

class ReportFile : public run::RunReportSink {
 public:
  // |uninstaller|: the report is the uninstaller's.
  ReportFile(const FileSwitch& report_switch, bool uninstaller);
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  void Save(const char* phase) override;
  // The run has ended with |exit_code|: steps still going on take the end's
  // result, and the report is saved as "end". Returns |exit_code|.
  int End(int exit_code);

 private:
  std::wstring path_;
  ULONGLONG started_ms_;
  bool failed_before_ = false;
};

// The files below |folder| and their bytes (links are not followed); 0 and
// 0 for a folder that is not there.
struct FolderContent {
  uint64_t files = 0;
  uint64_t bytes = 0;
};
FolderContent MeasureFolder(const std::wstring& folder);

}  // namespace zem::app
