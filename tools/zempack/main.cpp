// zempack: builds, lists and unpacks installer packages.
//
//   zempack pack SOURCE_DIR CATALOG_FILE DATA_FILE
//   zempack extract CATALOG_FILE DATA_FILE DEST_DIR
//   zempack list CATALOG_FILE
//   zempack conf INSTALL_CONF_XML
//
// Exit status: 0 success, 1 failure, 2 usage error, 3 extraction finished
// but some entries were refused or could not be written.
#include <unistd.h>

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
#include "package/folder_packer.h"
#include "package/package_catalog.h"
#include "package/package_extractor.h"

namespace {

using zem::Utf8ToWide;
using zem::WideToUtf8;
using Clock = std::chrono::steady_clock;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitIncomplete = 3;

const char* const kUsage =
    "usage: zempack COMMAND ARGS...\n"
    "  pack SOURCE_DIR CATALOG_FILE DATA_FILE   pack a folder into a package\n"
    "  extract CATALOG_FILE DATA_FILE DEST_DIR  unpack a package into a folder\n"
    "  list CATALOG_FILE                        show a catalog in walk order\n"
    "  conf INSTALL_CONF_XML                    show what an install configuration says\n"
    "'zempack COMMAND --help' describes one command.\n";

struct CommandHelp {
  const char* name;
  const char* text;
};

const CommandHelp kHelp[] = {
    {"pack",
     "usage: zempack pack SOURCE_DIR CATALOG_FILE DATA_FILE\n"
     "Packs SOURCE_DIR into a catalog (XML) and a data stream (chunked LZMA).\n"
     "Folders whose name starts with a full stop are left out; empty files are\n"
     "listed without a length and take no bytes.\n"},
    {"extract",
     "usage: zempack extract CATALOG_FILE DATA_FILE DEST_DIR\n"
     "Unpacks a package into DEST_DIR (created with its parents). Empty files are\n"
     "not created. Entries whose path would leave DEST_DIR ('..', drive or stream\n"
     "colons) are refused with a warning and skipped; the other files are still\n"
     "extracted and the exit status is then 3.\n"},
    {"list",
     "usage: zempack list CATALOG_FILE\n"
     "Prints the catalog in walk order (the order of the contents): each folder,\n"
     "and each file with its content offset and length, then totals.\n"},
    {"conf",
     "usage: zempack conf INSTALL_CONF_XML\n"
     "Prints the mode, the add and delete counts and the four file lists as the\n"
     "installer reads them from an install configuration file.\n"},
};

int Fail(const std::string& command, const std::string& what) {
  std::fprintf(stderr, "zempack %s: %s\n", command.c_str(), what.c_str());
  return kExitFailure;
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A one-line progress bar on standard error, drawn only on a terminal.
class Progress {
 public:
  // Descriptor 2 is standard error. When it is redirected to a file or pipe, enabled_ is false and
  // Show does nothing, which keeps carriage returns out of logs.
  Progress() : enabled_(::isatty(2) == 1) {}
  ~Progress() { Finish(); }
  // Redraws only when the whole percentage or the phase changes, so callers may report every file.
  // The phase is compared and kept as a pointer; callers pass string literals, which outlive the
  // object.
  void Show(const char* phase, uint64_t done, uint64_t total) {
    if (!enabled_) return;
    // A total of 0 counts as finished and avoids a division by zero. Otherwise the result is
    // rounded down: 3 of 8 gives 37, which fills 37 * 30 / 100 = 11 cells.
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
  // Overwrites the line with 60 blanks, enough for the 48 columns Show prints. Call it before
  // other text goes to standard error, or that text lands on the bar's line. shown_ makes a second
  // call do nothing.
  void Finish() {
    if (shown_) std::fprintf(stderr, "\r%60s\r", "");
    shown_ = false;
  }

 private:
  bool enabled_;
  bool shown_ = false;
  int last_percent_ = -1;
  const char* last_phase_ = nullptr;
};

// A unique temporary contents file, removed when it goes out of scope.
class TempFile {
 public:
  // mkstemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
  // pattern. The descriptor is closed at once because PackFolder and ExtractPackage are given the
  // path instead. On failure path_ stays empty, which callers must test.
  TempFile() {
    std::string pattern = WideToUtf8(zem::TempFolder()) + "/zempack-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkstemp(buffer.data());
    if (fd >= 0) {
      ::close(fd);
      path_ = Utf8ToWide(buffer.data());
    }
  }
  ~TempFile() {
    if (!path_.empty()) zem::RemoveFile(path_);
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// Moves to the next unit only from ten of it upwards, so small sizes keep their digits: 10239
// prints as 10239 B, 10240 as 10.0 KiB, and 5 MiB as 5120.0 KiB.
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

// Relies on main having checked that args has three entries. The hooks capture locals by
// reference, so those locals have to stay in scope until PackFolder returns.
int Pack(const std::vector<std::string>& args) {
  const std::wstring source = Utf8ToWide(args[0]);
  const std::wstring catalog_path = Utf8ToWide(args[1]);
  const std::wstring data_path = Utf8ToWide(args[2]);
  if (!zem::IsFolder(source)) return Fail("pack", args[0] + ": not a folder");
  // Trailing slashes go, but one character is kept so that the root folder does not become an
  // empty path: dist// turns into dist, while / stays /.
  std::wstring trimmed = source;
  while (trimmed.size() > 1 && trimmed.back() == L'/') trimmed.pop_back();
  TempFile temp;
  if (temp.path().empty()) return Fail("pack", "cannot create a temporary file");

  auto start = Clock::now();
  Progress progress;
  zem::package::PackHooks hooks;
  uint32_t seen = 0;
  uint32_t file_count = 0;
  // file_count is the total for the reading bar. It starts at 0, which Show draws as 100 percent,
  // so this has to arrive before the first on_file.
  hooks.on_catalog_filled = [&](uint32_t count) { file_count = count; };
  hooks.on_file = [&](const zem::package::CatalogFile&, uint32_t) {
    ++seen;
    progress.Show("reading", seen, file_count);
  };
  hooks.on_encode_progress = [&](uint64_t done, uint64_t total) {
    progress.Show("encoding", done, total);
  };
  zem::package::PackOutcome outcome =
      zem::package::PackFolder(trimmed, catalog_path, data_path, temp.path(), hooks);
  progress.Finish();
  if (!outcome.ok) return Fail("pack", args[0] + ": " + outcome.error);

  uint64_t data_size = 0;
  zem::File data = zem::File::OpenRead(data_path);
  data.Length(&data_size);
  // A source with no content bytes would divide by zero, so it reports 0. Otherwise 25 MiB of data
  // from 100 MiB of contents gives 0.250.
  double ratio = outcome.contents_bytes ? static_cast<double>(data_size) / outcome.contents_bytes : 0;
  std::printf("packed %u files, %s into %s (ratio %.3f) in %.2f s\n", outcome.files,
              HumanBytes(outcome.contents_bytes).c_str(), HumanBytes(data_size).c_str(), ratio,
              Seconds(start));
  if (outcome.unreadable) {
    std::fprintf(stderr, "zempack pack: warning: %u files could not be read and are listed empty\n",
                 outcome.unreadable);
  }
  return 0;
}

// Holds both inputs in memory and hands the raw catalog text to ExtractPackage. The data string
// must stay alive through that call, which gets a bare pointer into it.
int Extract(const std::vector<std::string>& args) {
  std::string catalog_text;
  if (!zem::ReadWholeFile(Utf8ToWide(args[0]), &catalog_text)) {
    return Fail("extract", args[0] + ": cannot read the catalog");
  }
  std::string data;
  if (!zem::ReadWholeFile(Utf8ToWide(args[1]), &data)) {
    return Fail("extract", args[1] + ": cannot read the data stream");
  }
  // probe serves only for checking and for adding up lengths. A malformed catalog therefore ends
  // the command before a temporary file is made or the destination is touched.
  zem::package::PackageCatalog probe;
  std::string error;
  if (!zem::package::ParseCatalog(catalog_text, &probe, &error)) {
    return Fail("extract", args[0] + ": " + error);
  }
  TempFile temp;
  if (temp.path().empty()) return Fail("extract", "cannot create a temporary file");

  auto start = Clock::now();
  Progress progress;
  progress.Show("decoding", 0, 1);
  uint64_t total_bytes = 0;
  {
    zem::package::WalkSteps count;
    count.file_step = [&](zem::package::CatalogFolder&, zem::package::CatalogFile& file) {
      total_bytes += file.length;
    };
    zem::package::WalkCatalog(probe, count);
  }
  uint64_t done_bytes = 0;
  zem::package::ExtractHooks hooks;
  // A failed file's length is added too, so the bar keeps moving. Returning false accepts the
  // failure; runner_posix.cpp returns true from the same hook to have the file tried again.
  hooks.on_file = [&](const zem::package::CatalogFile& file, const std::wstring& path, bool written) {
    if (!written) {
      progress.Finish();
      std::fprintf(stderr, "zempack extract: warning: cannot write %s\n", WideToUtf8(path).c_str());
    }
    done_bytes += file.length;
    progress.Show("writing", done_bytes, total_bytes);
    return false;
  };
  hooks.on_refused = [&](const std::wstring& relative) {
    progress.Finish();
    std::fprintf(stderr, "zempack extract: warning: refused %s: the path leaves the destination\n",
                 WideToUtf8(relative).c_str());
  };
  zem::package::ExtractOutcome outcome = zem::package::ExtractPackage(
      catalog_text, reinterpret_cast<const uint8_t*>(data.data()), data.size(),
      Utf8ToWide(args[2]), temp.path(), hooks);
  progress.Finish();
  // The message names the argument concerned: the data file for a decoding error, the catalog for
  // an invalid one. Other statuses share a general message, with fallback text for an empty error.
  switch (outcome.status) {
    case zem::package::ExtractStatus::kDone: break;
    case zem::package::ExtractStatus::kDecodeFailed:
      return Fail("extract", args[1] + ": " + outcome.error);
    case zem::package::ExtractStatus::kCatalogInvalid:
      return Fail("extract", args[0] + ": " + outcome.error);
    default: return Fail("extract", outcome.error.empty() ? "extraction stopped" : outcome.error);
  }
  std::printf("extracted %u files, %s from %s in %.2f s\n", outcome.files_written,
              HumanBytes(outcome.bytes_written).c_str(), HumanBytes(data.size()).c_str(),
              Seconds(start));
  // kDone does not mean that each file was written, so these counts decide between status 0 and 3.
  if (outcome.files_failed || outcome.entries_refused) {
    std::fprintf(stderr, "zempack extract: %u files could not be written, %u entries refused\n",
                 outcome.files_failed, outcome.entries_refused);
    return kExitIncomplete;
  }
  return 0;
}

// Offsets are worked out by adding up lengths in walk order, so they hold only because the
// contents are laid out in that same order. Lengths 100, 0 and 50 list as offsets 0, - and 100,
// with 150 content bytes in total.
int List(const std::vector<std::string>& args) {
  std::string text;
  if (!zem::ReadWholeFile(Utf8ToWide(args[0]), &text)) return Fail("list", args[0] + ": cannot read");
  zem::package::PackageCatalog catalog;
  std::string error;
  if (!zem::package::ParseCatalog(text, &catalog, &error)) return Fail("list", args[0] + ": " + error);
  uint64_t offset = 0;
  uint32_t folders = 0, files = 0, empty = 0;
  std::printf("%12s %10s  %s\n", "OFFSET", "LENGTH", "PATH");
  zem::package::WalkSteps steps;
  steps.folder_step = [&](zem::package::CatalogFolder& folder) {
    ++folders;
    std::printf("%12s %10s  %s\n", "", "<dir>", WideToUtf8(folder.path).c_str());
  };
  steps.file_step = [&](zem::package::CatalogFolder& parent, zem::package::CatalogFile& file) {
    ++files;
    std::string path = WideToUtf8(zem::package::FileRelativePath(parent, file));
    if (file.length == 0) {
      ++empty;
      std::printf("%12s %10u  %s\n", "-", 0u, path.c_str());
      return;
    }
    std::printf("%12llu %10u  %s\n", static_cast<unsigned long long>(offset), file.length, path.c_str());
    offset += file.length;
  };
  zem::package::WalkCatalog(catalog, steps);
  std::printf("%u folders, %u files (%u empty), %llu content bytes\n", folders, files, empty,
              static_cast<unsigned long long>(offset));
  return 0;
}

void PrintList(const char* name, const std::vector<std::wstring>& list) {
  std::printf("%s (%zu):\n", name, list.size());
  for (const auto& entry : list) std::printf("  %s\n", WideToUtf8(entry).c_str());
}

// The existence test comes first to give a missing file its own message. The counts are the
// configuration's own fields, while PrintList shows the number of entries held, so a mismatch
// between them is visible.
int Conf(const std::vector<std::string>& args) {
  std::string bytes;
  if (!zem::PathExists(Utf8ToWide(args[0]))) return Fail("conf", args[0] + ": no such file");
  if (!zem::ReadWholeFile(Utf8ToWide(args[0]), &bytes)) return Fail("conf", args[0] + ": cannot read");
  zem::config::InstallConfig config;
  zem::config::ParseInstallConfig(bytes, &config);
  std::printf("mode: %s\n", WideToUtf8(config.mode).c_str());
  std::printf("add count: %d\n", config.add_count);
  std::printf("delete count: %d\n", config.delete_count);
  PrintList("add_file", config.add_list);
  PrintList("del_file", config.delete_list);
  PrintList("regsvr_file", config.register_list);
  PrintList("unregsvr_file", config.unregister_list);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // arg_count is enforced before run is called, which lets the commands index args without checks.
  // A new command needs a row here, one of the same name in kHelp and a line in kUsage.
  struct Command {
    const char* name;
    size_t arg_count;
    int (*run)(const std::vector<std::string>&);
  };
  const Command kCommands[] = {
      {"pack", 3, Pack}, {"extract", 3, Extract}, {"list", 1, List}, {"conf", 1, Conf}};
  // No command at all is a usage error, on standard error with status 2. Asking for help is a
  // success, on standard output, so it can be piped.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? kExitUsage : 0;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) != 0) continue;
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& arg : args) {
      // Looked for before the arguments are counted, so zempack pack --help works. It matches in
      // any position, so a file really named -h has to be given as ./-h.
      if (arg == "--help" || arg == "-h") {
        for (const auto& help : kHelp) {
          if (!std::strcmp(help.name, command.name)) std::fputs(help.text, stdout);
        }
        return 0;
      }
    }
    if (args.size() != command.arg_count) {
      for (const auto& help : kHelp) {
        if (!std::strcmp(help.name, command.name)) std::fputs(help.text, stderr);
      }
      return kExitUsage;
    }
    return command.run(args);
  }
  std::fprintf(stderr, "zempack: unknown command '%s'\n%s", argv[1], kUsage);
  return kExitUsage;
}
