// zempack's command line, shared by the native tool and zempack.exe.
//
// The commands, their help, the listing and printing live in zempack_cli.cpp;
// a platform runner (runner_posix.cpp, runner_win.cpp) carries out pack and
// extract and feeds every report, in arrival order, to a ReportSink:
// natively straight from the packer's and extractor's hooks, on Windows from
// the WM_SETUP_MSG reports of the CCompressDir worker thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/folder_packer.h"
#include "package/package_extractor.h"

namespace zem::zempack {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitIncomplete = 3;

// Options of pack and extract.
struct RunOptions {
  bool verbose = false;     // print every report: "CODE VALUE TEXT"
  uint32_t retry = 0;       // failed 104s answered with handled = 1, per run
  int64_t pause_ms = -1;    // pause this long after the first 104 (-1: never)
  uint64_t memory_budget = 0;  // pack: bytes the encoders may plan for (0: default)
  bool exact_filter_choice = false;  // pack: every slice encoded both ways
};

// One file of the catalog walk: where it goes and how long it is.
struct PlannedFile {
  std::wstring path;  // destination path (extract) or relative path (pack)
  std::wstring name;
  uint64_t length = 0;
};

// Receives the reports of one run in arrival order: prints them (verbose),
// answers failed 104s (retry), asks for the pause, warns about unwritten
// files and drives the progress bar.
class ReportSink {
 public:
  ReportSink(const RunOptions& options, std::vector<PlannedFile> files, bool extracting);
  ~ReportSink();
  ReportSink(const ReportSink&) = delete;
  ReportSink& operator=(const ReportSink&) = delete;

  // Returns the "handled" answer (only meaningful for a failed 104).
  int32_t OnReport(int32_t code, int32_t value, const std::wstring& text);
  // Encoding progress (the native packer reports it; the worker does not).
  void OnEncodeProgress(uint64_t done, uint64_t total);
  // True once, right after the first 104, when a pause was asked for.
  bool TakePauseRequest();
  int64_t pause_ms() const { return options_.pause_ms; }
  uint64_t memory_budget() const { return options_.memory_budget; }
  bool exact_filter_choice() const { return options_.exact_filter_choice; }
  // Clears the progress line before other output.
  void FinishProgress();

 private:
  class Progress;
  RunOptions options_;
  std::vector<PlannedFile> files_;
  bool extracting_;
  size_t next_file_ = 0;
  uint64_t done_bytes_ = 0;
  uint64_t total_bytes_ = 0;
  uint32_t retries_used_ = 0;
  bool first_file_seen_ = false;
  bool pause_pending_ = false;
  Progress* progress_;
};

// Implemented once per platform.
package::PackOutcome RunPack(const std::wstring& source, const std::wstring& catalog_path,
                             const std::wstring& data_path, ReportSink& sink);
package::ExtractOutcome RunExtract(const std::string& catalog_text, const std::string& data,
                                   const std::wstring& destination, ReportSink& sink);
// Prints a warning for an entry the extractor refused (path leaves the
// destination).
void WarnRefused(ReportSink& sink, const std::wstring& relative);

// Runs the tool on UTF-8 arguments (without the program name).
int Main(const std::vector<std::string>& args);

}  // namespace zem::zempack
