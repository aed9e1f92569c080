// RunReport: what a run of the installer or the uninstaller did, for the
// deployment tool that started it ("/REPORT=FILE"): the phase reached, the
// steps and their results, the files written or removed, the records, the
// COM DLLs and the links, and at the end the exit code and its meaning.
//
// The run fills it as it goes, through its RunReportSink, and has the sink
// save it whole at each phase and step (the program's sink replaces the
// file each time, app/report_file.h), so that a run cut short leaves a
// report of the last phase it reached, with "ended" false and no exit code.
// FormatRunReport makes the JSON text; README.md ("/REPORT") documents it.
//
// Portable; no Win32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/install_plan.h"
#include "run/removal_plan.h"

namespace zem::run {

// The version of the report's and the plan's JSON; a new field keeps it, a
// field that changes meaning or goes raises it.
inline constexpr int kRunReportFormat = 1;

enum class StepResult {
  kDone,       // the step ended well; the next one followed
  kGoingOn,    // the step goes on after this report (the extraction, a wait)
  kFailed,     // the step failed (the extraction's end report said so)
  kEndedRun,   // the run ended at this step (failed, refused or abandoned)
};

struct ReportedStep {
  std::wstring name;  // StepName / the removal's step names
  StepResult result = StepResult::kDone;
};

// One record, DLL or link the run wrote or removed, as its report named it.
struct ReportedItem {
  std::wstring name;
  const char* action = "";  // "written", "removed", "registered", ...
  bool ok = false;
};

struct RunReport {
  bool uninstaller = false;
  std::string phase = "start";  // the last phase reached (README's list)
  std::wstring kind;            // the run's kind, once known
  std::wstring folder;          // the install folder, once known
  std::vector<ReportedStep> steps;
  uint64_t files_written = 0;
  uint64_t bytes_written = 0;
  uint64_t files_not_written = 0;
  uint64_t files_removed = 0;
  uint64_t bytes_removed = 0;
  std::vector<ReportedItem> records;
  std::vector<ReportedItem> dlls;
  std::vector<ReportedItem> links;
  bool ended = false;
  int exit_code = 0;  // meaningful once |ended|
  uint64_t elapsed_ms = 0;

  // Adds |name| with |result|; a step still going on under that name takes
  // the new result instead.
  void NoteStep(const std::wstring& name, StepResult result);
};

// Where a run's report goes as the run fills it.
class RunReportSink {
 public:
  virtual ~RunReportSink() = default;
  RunReport& report() { return report_; }
  // The run has reached |phase|: the report is saved whole as it stands.
  virtual void Save(const char* phase) = 0;

 protected:
  RunReport report_;
};

// A progress report of the run (protocol/setup_codes.h: 104 file written
// or not, 105 extraction ended, 107/108 records, 109/110 DLLs, 111/112
// links, and in an install 113 a file an update deleted) noted in
// |report|; |bytes|: the size of the file a 104 or 113 names (0 when not
// known). Other codes change nothing. The uninstaller's removed files are
// counted by the program from the folder itself.
void NoteProgressReport(RunReport* report, int32_t code, int32_t value, const std::wstring& text,
                        uint64_t bytes = 0);

// The run kinds' names as reports and plans give them.
[[nodiscard]] const wchar_t* InstallRunKindName(InstallRunKind kind);
[[nodiscard]] const wchar_t* RemovalRunKindName(RemovalRunKind kind);
[[nodiscard]] const wchar_t* StepResultName(StepResult result);
// A finish action's name as a report's step ("create links", ...).
[[nodiscard]] const wchar_t* FinishActionName(FinishAction action);
// The meaning of a program exit code (README's exit-code table).
[[nodiscard]] const char* ExitCodeMeaning(int code);

// The report as JSON (UTF-8).
[[nodiscard]] std::string FormatRunReport(const RunReport& report);

}  // namespace zem::run
