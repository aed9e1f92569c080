// zempack: builds, lists and unpacks installer packages.
//
//   zempack pack [OPTIONS] SOURCE_DIR CATALOG_FILE DATA_FILE
//   zempack extract [OPTIONS] CATALOG_FILE DATA_FILE DEST_DIR
//   zempack list CATALOG_FILE
//   zempack conf INSTALL_CONF_XML
//
// Exit status: 0 success, 1 failure, 2 usage error, 3 extraction finished
// but some entries were refused or could not be written.
#include "tools/zempack/zempack_cli.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/file_system.h"
#include "base/utf.h"
#include "config/install_config.h"
#include "package/catalog_walk.h"
#include "package/package_catalog.h"

namespace zem::zempack {

namespace {

using Clock = std::chrono::steady_clock;

const char* const kUsage =
    "usage: zempack COMMAND ARGS...\n"
    "  pack SOURCE_DIR CATALOG_FILE DATA_FILE   pack a folder into a package\n"
    "  extract CATALOG_FILE DATA_FILE DEST_DIR  unpack a package into a folder\n"
    "  list CATALOG_FILE                        show a catalog in walk order\n"
    "  conf INSTALL_CONF_XML                    show what an install configuration says\n"
    "'zempack COMMAND --help' describes one command.\n";

// PrintHelp appends this for pack and extract. The number ranges are enforced in ParseRunOptions
// and the report codes are handled in ReportSink::OnReport, so a change there has to be made here
// too.
const char* const kRunOptionsHelp =
    "Options:\n"
    "  --verbose       print every report in arrival order, one line each:\n"
    "                  CODE VALUE TEXT (100 start, 101 file read, 106 contents\n"
    "                  written, 102 end; 103 start, 104 file written, 105 end)\n"
    "  --retry N       answer a failed file write with a retry, up to N times\n"
    "                  in the whole run (default 0: failed files are skipped)\n"
    "  --pause-ms MS   pause the worker for MS milliseconds after the first\n"
    "                  file report, then resume\n"
    "  --memory MIB    pack: memory the encoders may plan for (default: a\n"
    "                  quarter of the machine's memory, at least one compression;\n"
    "                  a 32-bit zempack.exe at most 512). At least one\n"
    "                  compression always runs. More memory lets several\n"
    "                  compressions run at once; the output is the same\n"
    "  --exact-filter-choice\n"
    "                  pack: encode every slice both ways, with and without\n"
    "                  the x86 filter, and keep the smaller block (about\n"
    "                  twice the encoding time)\n";

struct CommandHelp {
  const char* name;
  const char* text;
  bool run_options;
};

// Main looks up a command's row by name and uses the result without a null check, so each row of
// kCommands needs one here, with the same run_options value.
const CommandHelp kHelp[] = {
    {"pack",
     "usage: zempack pack [OPTIONS] SOURCE_DIR CATALOG_FILE DATA_FILE\n"
     "Packs SOURCE_DIR into a catalog (XML) and a data stream (chunked LZMA).\n"
     "Folders whose name starts with a full stop are left out; empty files are\n"
     "listed without a length and take no bytes.\n"
     "Each 50,000,000-byte slice is encoded with or without the x86 filter as a\n"
     "count of its call instructions calls for, and both ways (the smaller kept)\n"
     "only where that count cannot tell (--exact-filter-choice: always).\n",
     true},
    {"extract",
     "usage: zempack extract [OPTIONS] CATALOG_FILE DATA_FILE DEST_DIR\n"
     "Unpacks a package into DEST_DIR (created with its parents). Empty files are\n"
     "not created. Entries whose path would leave DEST_DIR ('..', drive or stream\n"
     "colons) are refused with a warning and skipped; the other files are still\n"
     "extracted and the exit status is then 3.\n",
     true},
    {"list",
     "usage: zempack list CATALOG_FILE\n"
     "Prints the catalog in walk order (the order of the contents): each folder,\n"
     "and each file with its content offset and length, then totals.\n",
     false},
    {"conf",
     "usage: zempack conf INSTALL_CONF_XML\n"
     "Prints the mode, the add and delete counts and the four file lists as the\n"
     "installer reads them from an install configuration file.\n",
     false},
};

void PrintHelp(const CommandHelp& help, FILE* out) {
  std::fputs(help.text, out);
  if (help.run_options) std::fputs(kRunOptionsHelp, out);
}

int Fail(const std::string& command, const std::string& what) {
  std::fprintf(stderr, "zempack %s: %s\n", command.c_str(), what.c_str());
  return kExitFailure;
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool StderrIsTerminal() {
#ifdef _WIN32
  return ::_isatty(::_fileno(stderr)) != 0;
#else
  return ::isatty(2) == 1;
#endif
}

// A unit is used only from ten of it upwards, so 9 MiB still prints as 9216.0 KiB and 10 MiB as
// 10.0 MiB.
std::string HumanBytes(uint64_t bytes) {
  char text[32];
  if (bytes >= 10ull << 20) {
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576.0);
  } else if (bytes >= 10ull << 10) {
    std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  }
  return text;
}

}  // namespace

// A one-line progress bar on standard error, drawn only on a terminal.
class ReportSink::Progress {
 public:
  // The sink passes false for --verbose, so that the bar does not break up the report lines.
  explicit Progress(bool enabled) : enabled_(enabled && StderrIsTerminal()) {}
  ~Progress() { Finish(); }
  // Skips the redraw while the percentage and phase are unchanged. phase is compared and stored as
  // a pointer, so pass string literals.
  void Show(const char* phase, uint64_t done, uint64_t total) {
    if (!enabled_) return;
    // A total of 0 counts as complete, which also avoids dividing by zero. 1 of 3 gives 33, and
    // that fills 33 * 30 / 100 = 9 cells.
    int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (percent == last_percent_ && phase == last_phase_) return;
    last_percent_ = percent;
    last_phase_ = phase;
    constexpr int kWidth = 30;
    char bar[kWidth + 1];
    int filled = percent * kWidth / 100;
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r%-10s [%s] %3d%%", phase, bar, percent);
    std::fflush(stderr);
    shown_ = true;
  }
  // Blanks 60 columns, more than the 48 a bar takes, so a message can start on an empty line.
  // Forgetting last_percent_ makes the next Show draw again even at the same percentage; otherwise
  // a warning at 40 percent would leave no bar until 41.
  void Finish() {
    if (shown_) std::fprintf(stderr, "\r%60s\r", "");
    shown_ = false;
    last_percent_ = -1;
  }

 private:
  bool enabled_;
  bool shown_ = false;
  int last_percent_ = -1;
  const char* last_phase_ = nullptr;
};

// files is the plan, in walk order, that OnReport steps through. For pack the planned lengths are
// 0, so total_bytes_ matters only to the writing bar of an extraction. progress_ is an owning raw
// pointer that the destructor deletes.
ReportSink::ReportSink(const RunOptions& options, std::vector<PlannedFile> files, bool extracting)
    : options_(options),
      files_(std::move(files)),
      extracting_(extracting),
      progress_(new Progress(!options.verbose)) {
  for (const PlannedFile& file : files_) total_bytes_ += file.length;
}

// Has to stay below the definition of Progress, because the delete needs the complete type. It
// also erases a bar still on screen, through ~Progress.
ReportSink::~ReportSink() { delete progress_; }

void ReportSink::FinishProgress() { progress_->Finish(); }

// Reading clears the request, so --pause-ms gives one pause however often the runner asks.
// OnReport sets it; runner_posix.cpp acts on it at the next pause gate, runner_win.cpp right after
// the report.
bool ReportSink::TakePauseRequest() {
  bool pending = pause_pending_;
  pause_pending_ = false;
  return pending;
}

void ReportSink::OnEncodeProgress(uint64_t done, uint64_t total) {
  progress_->Show("encoding", done, total);
}

// Takes the reports of both runners. The result matters only for code 104, where 1 asks for the
// same file to be written again; the other codes give 0. Verbose lines come first, so each attempt
// at a retried file is printed.
int32_t ReportSink::OnReport(int32_t code, int32_t value, const std::wstring& text) {
  if (options_.verbose) {
    if (text.empty()) {
      std::printf("%d %d\n", code, value);
    } else {
      std::printf("%d %d %s\n", code, value, WideToUtf8(text).c_str());
    }
    std::fflush(stdout);
  }
  switch (code) {
    case 100: progress_->Show("reading", 0, files_.size()); break;
    case 101:
      // Capped at the plan's size: Pack made the plan in an earlier look at the folder, so more
      // files may be read than were planned, and the bar would pass 100 percent.
      if (next_file_ < files_.size()) ++next_file_;
      progress_->Show("reading", next_file_, files_.size());
      break;
    // 0 of 1 draws an empty bar, where 0 of 0 would draw a full one.
    case 106: progress_->Show("encoding", 0, 1); break;
    case 103: progress_->Show("decoding", 0, 1); break;
    case 104: {
      // Armed by the first 104 report even if that write failed. A pause_ms of 0 counts as a
      // request, a negative one as none.
      if (!first_file_seen_) {
        first_file_seen_ = true;
        pause_pending_ = options_.pause_ms >= 0;
      }
      // Reports name the file only; find it among the files still to come.
      size_t index = next_file_;
      while (index < files_.size() && files_[index].name != text) ++index;
      // Starting at next_file_ tells files of equal name apart. With a/x, b/x and c/y planned, the
      // first report of x takes index 0 and the next takes index 1. An unknown name ends at
      // files_.size() and leaves the position as it is.
      const bool known = index < files_.size();
      // The allowance covers the whole run, not each file. With --retry 2, a file that keeps
      // failing is reported three times: the first two return 1, the third warns, and later
      // failures get no retry. Returning before next_file_ moves lets the repeated report find the
      // same entry.
      if (value == 0 && retries_used_ < options_.retry) {
        ++retries_used_;
        return 1;  // the same file comes again
      }
      if (value == 0) {
        progress_->Finish();
        std::fprintf(stderr, "zempack extract: warning: cannot write %s\n",
                     WideToUtf8(known ? files_[index].path : text).c_str());
      }
      // A file given up on counts as done as well, so the bar can still reach 100 percent.
      if (known) {
        done_bytes_ += files_[index].length;
        next_file_ = index + 1;
      }
      progress_->Show("writing", done_bytes_, total_bytes_);
      break;
    }
    case 102:
    case 105: progress_->Finish(); break;
    default: break;
  }
  return 0;
}

// Extract calls this itself for each refused entry, as OnReport handles no code for refusals.
void WarnRefused(ReportSink& sink, const std::wstring& relative) {
  sink.FinishProgress();
  std::fprintf(stderr,
               "zempack extract: warning: refused %s: the path leaves the destination or names a "
               "device\n",
               WideToUtf8(relative).c_str());
}

namespace {

// Splits pack/extract arguments into options and positional arguments.
// False (with a message printed) on a bad option.
bool ParseRunOptions(const std::string& command, const std::vector<std::string>& args,
                     RunOptions* options, std::vector<std::string>* positional) {
  // Reads the value after the option at *i and moves *i onto it, so the caller's loop carries on
  // behind the value. Accepts 0 to max and prints the reason for a refusal.
  auto number = [&](size_t* i, const char* name, int64_t max, int64_t* out) {
    if (*i + 1 >= args.size()) {
      std::fprintf(stderr, "zempack %s: %s needs a number\n", command.c_str(), name);
      return false;
    }
    const std::string& text = args[++*i];
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test, since strtoll gives 0 for it with *end at the terminator. 12x
    // is caught by *end, -5 by the sign, and a number too large for long long is clamped to the
    // largest one and so exceeds max.
    if (text.empty() || *end != '\0' || parsed < 0 || parsed > max) {
      std::fprintf(stderr, "zempack %s: %s: '%s' is not a number from 0 to %lld\n",
                   command.c_str(), name, text.c_str(), static_cast<long long>(max));
      return false;
    }
    *out = parsed;
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    int64_t value = 0;
    if (arg == "--verbose") {
      options->verbose = true;
    } else if (arg == "--retry") {
      if (!number(&i, "--retry", 1000000, &value)) return false;
      options->retry = static_cast<uint32_t>(value);
    } else if (arg == "--pause-ms") {
      if (!number(&i, "--pause-ms", 3600000, &value)) return false;
      options->pause_ms = value;
    } else if (arg == "--memory") {
      // At most 1048576 MiB. The shift turns MiB into bytes, 512 becoming 536870912, and the upper
      // limit gives 2^40, well inside 64 bits. Extract parses the option too, but RunExtract does
      // not read it.
      if (!number(&i, "--memory", 1 << 20, &value)) return false;
      options->memory_budget = static_cast<uint64_t>(value) << 20;
    } else if (arg == "--exact-filter-choice" && command == "pack") {
      // Accepted for pack only; with extract the same word falls through to the unknown option
      // message.
      options->exact_filter_choice = true;
    } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "zempack %s: unknown option '%s'\n", command.c_str(), arg.c_str());
      return false;
    } else {
      // Paths, a lone -- and words with a single dash end up here. A path that begins with two
      // dashes has to be written as ./--name.
      positional->push_back(arg);
    }
  }
  return true;
}

// Main guarantees three positional arguments. The folder is walked once here for the plan;
// RunPack, defined in the runner for the platform, does the packing and feeds the sink.
int Pack(const std::vector<std::string>& args, const RunOptions& options) {
  const std::wstring source = Utf8ToWide(args[0]);
  const std::wstring catalog_path = Utf8ToWide(args[1]);
  const std::wstring data_path = Utf8ToWide(args[2]);
  if (!IsFolder(source)) return Fail("pack", args[0] + ": not a folder");
  std::wstring trimmed = source;
  while (trimmed.size() > 1 && (trimmed.back() == L'/' || trimmed.back() == kPathSeparator)) {
    trimmed.pop_back();
  }

  // The files the walk will visit, for the progress bar.
  std::vector<PlannedFile> files;
  {
    package::PackageCatalog catalog;
    std::string error;
    // A failure here is not reported: the plan just stays empty, which affects only the bar, and
    // RunPack decides whether the folder can be packed.
    if (package::FillCatalogFromFolder(trimmed, &catalog, &error)) {
      package::WalkSteps steps;
      steps.file_step = [&](package::CatalogFolder& parent, package::CatalogFile& file) {
        files.push_back({package::FileRelativePath(parent, file), file.name, 0});
      };
      static_cast<void>(package::WalkCatalog(catalog, steps));  // no stop step: always walks to the end
    }
  }

  auto start = Clock::now();
  ReportSink sink(options, std::move(files), false);
  package::PackOutcome outcome = RunPack(trimmed, catalog_path, data_path, sink);
  sink.FinishProgress();
  if (!outcome.ok) return Fail("pack", args[0] + ": " + outcome.error);

  uint64_t data_size = 0;
  File data = File::OpenRead(data_path);
  if (!data.Length(&data_size)) return Fail("pack", WideToUtf8(data_path) + ": cannot read its size");
  double ratio =
      outcome.contents_bytes ? static_cast<double>(data_size) / outcome.contents_bytes : 0;
  std::printf("packed %u files, %s into %s (ratio %.3f) in %.2f s\n", outcome.files,
              HumanBytes(outcome.contents_bytes).c_str(), HumanBytes(data_size).c_str(), ratio,
              Seconds(start));
  if (outcome.unreadable) {
    std::fprintf(stderr, "zempack pack: warning: %u files could not be read and are listed empty\n",
                 outcome.unreadable);
  }
  return kExitOk;
}

// Works out the plan and the refusals from its own parse, then passes the unchanged catalog text
// to RunExtract. The refusals found here serve the warnings alone; the count in the final line
// comes from outcome, so the two agree only while both apply the same rules.
int Extract(const std::vector<std::string>& args, const RunOptions& options) {
  std::string catalog_text;
  if (!ReadWholeFile(Utf8ToWide(args[0]), &catalog_text)) {
    return Fail("extract", args[0] + ": cannot read the catalog");
  }
  std::string data;
  if (!ReadWholeFile(Utf8ToWide(args[1]), &data)) {
    return Fail("extract", args[1] + ": cannot read the data stream");
  }
  package::PackageCatalog probe;
  std::string error;
  if (!package::ParseCatalog(catalog_text, &probe, &error)) {
    return Fail("extract", args[0] + ": " + error);
  }

  // The files that will be written, in walk order, and the entries that
  // will be refused because their path would leave the destination.
  const std::wstring destination = Utf8ToWide(args[2]);
  std::vector<PlannedFile> files;
  std::vector<std::wstring> refused;
  {
    package::WalkSteps steps;
    steps.folder_step = [&](package::CatalogFolder& folder) {
      // The relative path is checked on its own, then again once joined to the destination. An
      // entry is refused if either test fails.
      if (!package::IsContainedRelativePath(folder.path) ||
          !package::IsPathInsideFolder(destination,
                                       package::FolderDestinationPath(destination, folder))) {
        refused.push_back(folder.path);
      }
    };
    steps.file_step = [&](package::CatalogFolder& parent, package::CatalogFile& file) {
      // Empty files are not created on extraction, so they are neither planned nor warned about,
      // whatever their path.
      if (file.length == 0) return;
      std::wstring relative = package::FileRelativePath(parent, file);
      if (!package::IsContainedRelativePath(relative) ||
          !package::IsPathInsideFolder(destination,
                                       package::FileDestinationPath(destination, parent, file))) {
        refused.push_back(relative);
        return;
      }
      // The plan has to keep the walk order, because OnReport only searches forwards. The path is
      // the full destination so that a write warning can name it.
      files.push_back(
          {package::FileDestinationPath(destination, parent, file), file.name, file.length});
    };
    static_cast<void>(package::WalkCatalog(probe, steps));  // no stop step: always walks to the end
  }

  auto start = Clock::now();
  ReportSink sink(options, std::move(files), true);
  for (const std::wstring& entry : refused) WarnRefused(sink, entry);
  package::ExtractOutcome outcome = RunExtract(catalog_text, data, destination, sink);
  sink.FinishProgress();
  switch (outcome.status) {
    case package::ExtractStatus::kDone: break;
    case package::ExtractStatus::kDecodeFailed:
      return Fail("extract", args[1] + ": " + outcome.error);
    case package::ExtractStatus::kCatalogInvalid:
      return Fail("extract", args[0] + ": " + outcome.error);
    default:
      return Fail("extract", outcome.error.empty() ? "extraction stopped" : outcome.error);
  }
  std::printf("extracted %u files, %s from %s in %.2f s\n", outcome.files_written,
              HumanBytes(outcome.bytes_written).c_str(), HumanBytes(data.size()).c_str(),
              Seconds(start));
  if (outcome.files_failed || outcome.entries_refused) {
    std::fprintf(stderr, "zempack extract: %u files could not be written, %u entries refused\n",
                 outcome.files_failed, outcome.entries_refused);
    return kExitIncomplete;
  }
  return kExitOk;
}

// Offsets are the running sum of lengths in walk order. Lengths 10, 0 and 5 print offsets 0, - and
// 10 and end with 15 content bytes; an empty file counts in both files and empty.
int List(const std::vector<std::string>& args) {
  std::string text;
  if (!ReadWholeFile(Utf8ToWide(args[0]), &text)) return Fail("list", args[0] + ": cannot read");
  package::PackageCatalog catalog;
  std::string error;
  if (!package::ParseCatalog(text, &catalog, &error)) return Fail("list", args[0] + ": " + error);
  uint64_t offset = 0;
  uint32_t folders = 0, files = 0, empty = 0;
  std::printf("%12s %10s  %s\n", "OFFSET", "LENGTH", "PATH");
  package::WalkSteps steps;
  steps.folder_step = [&](package::CatalogFolder& folder) {
    ++folders;
    std::printf("%12s %10s  %s\n", "", "<dir>", WideToUtf8(folder.path).c_str());
  };
  steps.file_step = [&](package::CatalogFolder& parent, package::CatalogFile& file) {
    ++files;
    std::string path = WideToUtf8(package::FileRelativePath(parent, file));
    if (file.length == 0) {
      ++empty;
      std::printf("%12s %10u  %s\n", "-", 0u, path.c_str());
      return;
    }
    std::printf("%12llu %10llu  %s\n", static_cast<unsigned long long>(offset),
                static_cast<unsigned long long>(file.length), path.c_str());
    offset += file.length;
  };
  static_cast<void>(package::WalkCatalog(catalog, steps));  // no stop step: always walks to the end
  std::printf("%u folders, %u files (%u empty), %llu content bytes\n", folders, files, empty,
              static_cast<unsigned long long>(offset));
  return kExitOk;
}

void PrintList(const char* name, const std::vector<std::wstring>& list) {
  std::printf("%s (%u):\n", name, static_cast<unsigned>(list.size()));
  for (const auto& entry : list) std::printf("  %s\n", WideToUtf8(entry).c_str());
}

// Tests for existence first so that a missing file and an unreadable one get different messages.
int Conf(const std::vector<std::string>& args) {
  std::string bytes;
  if (!PathExists(Utf8ToWide(args[0]))) return Fail("conf", args[0] + ": no such file");
  if (!ReadWholeFile(Utf8ToWide(args[0]), &bytes)) return Fail("conf", args[0] + ": cannot read");
  config::InstallConfig config;
  config::ParseInstallConfig(bytes, &config);
  std::printf("mode: %s\n", WideToUtf8(config.mode).c_str());
  std::printf("add count: %d\n", config.add_count);
  std::printf("delete count: %d\n", config.delete_count);
  PrintList("add_file", config.add_list);
  PrintList("del_file", config.delete_list);
  PrintList("regsvr_file", config.register_list);
  PrintList("unregsvr_file", config.unregister_list);
  return kExitOk;
}

}  // namespace

// argv leaves out the program name, which both main functions drop. A matching command goes
// through the help check, then option parsing, then the argument count, and only then runs; its
// result is the exit status.
int Main(const std::vector<std::string>& argv) {
  struct Command {
    const char* name;
    size_t arg_count;
    bool run_options;
    int (*run)(const std::vector<std::string>&, const RunOptions&);
  };
  const Command kCommands[] = {
      {"pack", 3, true, Pack},
      {"extract", 3, true, Extract},
      {"list", 1, false, [](const std::vector<std::string>& a, const RunOptions&) { return List(a); }},
      {"conf", 1, false, [](const std::vector<std::string>& a, const RunOptions&) { return Conf(a); }},
  };
  if (argv.empty() || argv[0] == "--help" || argv[0] == "-h") {
    std::fputs(kUsage, argv.empty() ? stderr : stdout);
    return argv.empty() ? kExitUsage : kExitOk;
  }
  for (const Command& command : kCommands) {
    if (argv[0] != command.name) continue;
    const CommandHelp* help = nullptr;
    for (const auto& h : kHelp) {
      if (!std::strcmp(h.name, command.name)) help = &h;
    }
    std::vector<std::string> args(argv.begin() + 1, argv.end());
    // Help wins over everything else on the line, so pack --bogus --help prints the help and
    // returns 0.
    for (const auto& arg : args) {
      if (arg == "--help" || arg == "-h") {
        PrintHelp(*help, stdout);
        return kExitOk;
      }
    }
    RunOptions options;
    std::vector<std::string> positional;
    if (command.run_options) {
      if (!ParseRunOptions(command.name, args, &options, &positional)) {
        PrintHelp(*help, stderr);
        return kExitUsage;
      }
    } else {
      positional = args;
      // Without this, list --verbose would try to open a file of that name instead of saying that
      // the option does not apply.
      for (const auto& arg : args) {
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
          std::fprintf(stderr, "zempack %s: '%s' is not an option of this command\n",
                       command.name, arg.c_str());
          PrintHelp(*help, stderr);
          return kExitUsage;
        }
      }
    }
    // Counted after the options are taken out. The commands index their arguments without checks
    // and depend on this.
    if (positional.size() != command.arg_count) {
      PrintHelp(*help, stderr);
      return kExitUsage;
    }
    return command.run(positional, options);
  }
  std::fprintf(stderr, "zempack: unknown command '%s'\n%s", argv[0].c_str(), kUsage);
  return kExitUsage;
}

}  // namespace zem::zempack
