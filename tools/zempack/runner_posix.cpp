// zempack natively: pack and extract run on the calling thread; the hooks of
// the packer and extractor produce the same reports, in the same order, as
// the Windows worker sends (100, 101..., 106, 102; 103, 104..., 105).
#include <unistd.h>

#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/utf.h"
#include "tools/zempack/zempack_cli.h"

namespace zem::zempack {

namespace {

// A unique temporary contents file, removed when it goes out of scope.
class TempFile {
 public:
  TempFile() {
    std::string pattern = WideToUtf8(TempFolder()) + "/zempack-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkstemp(buffer.data());
    if (fd >= 0) {
      ::close(fd);
      path_ = Utf8ToWide(buffer.data());
    }
  }
  ~TempFile() {
    if (!path_.empty()) DiscardScratchFile(path_);
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// The pause asked for after the first 104 happens at the next pause gate,
// where the worker would wait too.
void PauseGate(ReportSink& sink) {
  if (sink.TakePauseRequest()) SleepMilliseconds(static_cast<unsigned>(sink.pause_ms()));
}

}  // namespace

package::PackOutcome RunPack(const std::wstring& source, const std::wstring& catalog_path,
                             const std::wstring& data_path, ReportSink& sink) {
  TempFile temp;
  if (temp.path().empty()) {
    package::PackOutcome outcome;
    outcome.error = "cannot create a temporary file";
    return outcome;
  }
  sink.OnReport(100, 1, L"");
  package::PackHooks hooks;
  hooks.pause_gate = [&] { PauseGate(sink); };
  hooks.on_file = [&](const package::CatalogFile& file, uint64_t bytes_read) {
    sink.OnReport(101, package::BytesReadReportValue(bytes_read), file.name);
  };
  hooks.on_contents_written = [&](bool written) { sink.OnReport(106, written ? 1 : 0, L""); };
  hooks.on_encode_progress = [&](uint64_t done, uint64_t total) {
    sink.OnEncodeProgress(done, total);
  };
  hooks.memory_budget = sink.memory_budget();
  hooks.exact_filter_choice = sink.exact_filter_choice();
  package::PackOutcome outcome =
      package::PackFolder(source, catalog_path, data_path, temp.path(), hooks);
  sink.OnReport(102, outcome.ok ? 1 : 0, L"");
  return outcome;
}

package::ExtractOutcome RunExtract(const std::string& catalog_text, const std::string& data,
                                   const std::wstring& destination, ReportSink& sink) {
  TempFile temp;
  if (temp.path().empty()) {
    package::ExtractOutcome outcome;
    outcome.status = package::ExtractStatus::kContentsUnreadable;
    outcome.error = "cannot create a temporary file";
    return outcome;
  }
  sink.OnReport(103, 1, L"");
  package::ExtractHooks hooks;
  hooks.pause_gate = [&] { PauseGate(sink); };
  hooks.on_file = [&](const package::CatalogFile& file, const std::wstring&, bool written) {
    return sink.OnReport(104, written ? 1 : 0, file.name) != 0 && !written;
  };
  package::ExtractOutcome outcome = package::ExtractPackage(
      catalog_text, reinterpret_cast<const uint8_t*>(data.data()), data.size(), destination,
      temp.path(), hooks);
  sink.OnReport(105, outcome.status == package::ExtractStatus::kDone ? 1 : 0, L"");
  return outcome;
}

}  // namespace zem::zempack

int main(int argc, char** argv) {
  return zem::zempack::Main(std::vector<std::string>(argv + 1, argv + argc));
}
