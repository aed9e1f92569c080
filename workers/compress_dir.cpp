#include "workers/compress_dir.h"

#include "protocol/win/setup_messages.h"
#include "base/file_system.h"
#include "base/utf.h"
#include "base/win/trace.h"

namespace zem::workers {

using namespace ::zem::protocol;  // the reports, their records and codes

using package::CatalogFile;
using package::ExtractHooks;
using package::ExtractOutcome;
using package::ExtractStatus;
using package::PackHooks;
using package::PackOutcome;

CCompressDirBody::CCompressDirBody() = default;

CCompressDirBody::~CCompressDirBody() = default;

bool CCompressDirBody::EnsurePauseEvent() {
  if (!pause_event_.IsValid()) {
    pause_event_.Reset(::CreateEventW(nullptr, TRUE, TRUE, nullptr));
  }
  return pause_event_.IsValid();
}

int CCompressDirBody::StartRun() {
  temp_file_ = TempFile();
  last_outcome_ = RunOutcome::kNone;
  last_extract_ = ExtractOutcome();
  last_pack_ = PackOutcome();
  // A pause left from an earlier run does not carry over: a new run starts
  // unpaused.
  paused_ = false;
  if (EnsurePauseEvent()) ::SetEvent(pause_event_.Get());
  return Start();
}

int CCompressDirBody::StartExtract(const uint8_t* data, size_t data_length,
                               const std::string& catalog_text, const std::wstring& destination,
                               HWND window) {
  if (IsRunning()) return kAlreadyRunning;
  packing_ = false;
  source_folder_.clear();
  catalog_path_.clear();
  data_path_.clear();
  data_ = data;
  data_length_ = data_length;
  catalog_text_ = catalog_text;
  destination_ = destination;
  window_ = window;
  return StartRun();
}

int CCompressDirBody::StartExtract(const uint8_t* data, size_t data_length,
                               const std::wstring& catalog_text, const std::wstring& destination,
                               HWND window) {
  if (IsRunning()) return kAlreadyRunning;
  return StartExtract(data, data_length, WideToUtf8(catalog_text), destination, window);
}

int CCompressDirBody::StartPack(const std::wstring& source, const std::wstring& catalog_path,
                            const std::wstring& data_path, HWND window) {
  if (IsRunning()) return kAlreadyRunning;
  packing_ = true;
  source_folder_ = source;
  catalog_path_ = catalog_path;
  data_path_ = data_path;
  data_ = nullptr;
  data_length_ = 0;
  catalog_text_.clear();
  destination_.clear();
  window_ = window;
  return StartRun();
}

void CCompressDirBody::Pause() {
  // The flag first: a worker that sees it waits on the event, which is
  // reset before this returns, so the pause holds from the next file on.
  paused_ = true;
  if (EnsurePauseEvent()) ::ResetEvent(pause_event_.Get());
}

void CCompressDirBody::Resume() {
  if (EnsurePauseEvent()) ::SetEvent(pause_event_.Get());
  paused_ = false;
}

void CCompressDirBody::WakeForStop() {
  if (pause_event_.IsValid()) ::SetEvent(pause_event_.Get());
}

void CCompressDirBody::WaitWhilePaused() {
  // An unpaused run never waits on the event (under Wine every wait is a
  // round trip to the server, once per file).
  if (!paused_) return;
  if (pause_event_.IsValid()) ::WaitForSingleObject(pause_event_.Get(), INFINITE);
}

void CCompressDirBody::CancelCleanup() {
  if (IsRunning()) return;
  // Only a stopped run leaves its contents file behind (the stream
  // is closed when the extraction returns). Without one, a file at that
  // name is not this worker's: it may belong to another program.
  if (last_outcome_ != RunOutcome::kStopped || temp_file_.empty()) return;
  if (PathExists(temp_file_)) DiscardScratchFile(temp_file_);
}

void CCompressDirBody::SetTempFile(const std::wstring& path) {
  if (IsRunning()) return;
  temp_file_override_ = path;
}

void CCompressDirBody::SetPackMemoryBudget(uint64_t bytes) {
  if (IsRunning()) return;
  pack_memory_budget_ = bytes;
}

void CCompressDirBody::SetPackExactFilterChoice(bool exact) {
  if (IsRunning()) return;
  pack_exact_filter_choice_ = exact;
}

std::wstring CCompressDirBody::TempFile() const {
  if (!temp_file_override_.empty()) return temp_file_override_;
  // Without a temporary folder there is no contents file: "temp.bin" alone
  // would land in whatever the current folder is.
  const std::wstring folder = TempFolder();
  if (folder.empty()) return std::wstring();
  return JoinPath(folder, kTempFileName);
}

void CCompressDirBody::ReportProgress(int32_t code, int32_t value, const std::wstring& text) const {
  static_cast<void>(PostSetupMsg(window_, code, value, text));
}

namespace {

// For a profile: where the extraction's time went (sums of interleaved
// durations, package::ExtractTimings), in ms.
void TraceExtractTimings(const ExtractOutcome& outcome) {
  if (!win::TraceLogOpen()) return;
  const package::ExtractTimings& t = outcome.timings;
  auto ms = [](uint64_t us) { return std::to_wstring(us / 1000); };
  win::Trace("ExtractTimings", L"files " + std::to_wstring(outcome.files_written) + L", bytes " +
                                   std::to_wstring(outcome.bytes_written) + L"; walk: waiting " +
                                   ms(t.walk_waiting_us) + L" ms, writing " + ms(t.writing_us) +
                                   L" ms, reports " + ms(t.reports_us) + L" ms; decoding threads: decoding " +
                                   ms(t.decoder.decoding_us) + L" ms, contents file " +
                                   ms(t.decoder.output_us) + L" ms");
}

}  // namespace

int32_t CCompressDirBody::Run() {
  win::ScopedComInit com;  // for the worker thread
  if (packing_) {
    Pack();
  } else {
    Extract();
  }
  if (last_outcome_ != RunOutcome::kStopped) {
    const int32_t code = packing_ ? kMsgPackEnded : kMsgExtractEnded;
    // The page waits for this one: a full queue is waited out.
    if (window_ && !PostSetupMsgUntilQueued(window_, code, last_outcome_ == RunOutcome::kSucceeded ? 1 : 0, L"")) {
      win::TraceLastError(__func__, L"the end report could not be posted");
    }
  }
  return 0;
}

void CCompressDirBody::Extract() {
  ReportProgress(kMsgExtractStarted, 1, L"");
  if (temp_file_.empty()) {
    last_extract_.status = ExtractStatus::kDecodeFailed;
    last_extract_.error = "no temporary folder";
    last_outcome_ = RunOutcome::kFailed;
    return;
  }
  ExtractHooks hooks;
  hooks.should_stop = [this] { return StopRequested(); };
  hooks.pause_gate = [this] { WaitWhilePaused(); };
  hooks.on_file = [this](const CatalogFile& file, const std::wstring&, bool written) {
    if (StopRequested()) return false;  // finish the file, report nothing more
    const int32_t handled = SendSetupMsg(window_, kMsgExtractFile, written ? 1 : 0, file.name);
    if (written || handled == 0 || StopRequested()) return false;
    // A page that asks for the file again while it holds the run paused (a
    // prompt is open) gets the new try once it resumes the run.
    WaitWhilePaused();
    return !StopRequested();
  };
  last_extract_ = package::ExtractPackage(catalog_text_, data_, data_length_, destination_, temp_file_, hooks);
  TraceExtractTimings(last_extract_);
  switch (last_extract_.status) {
    case ExtractStatus::kDone: last_outcome_ = RunOutcome::kSucceeded; break;
    case ExtractStatus::kStopped: last_outcome_ = RunOutcome::kStopped; break;
    default: last_outcome_ = RunOutcome::kFailed; break;
  }
}

void CCompressDirBody::Pack() {
  ReportProgress(kMsgPackStarted, 1, L"");
  PackHooks hooks;
  hooks.should_stop = [this] { return StopRequested(); };
  hooks.pause_gate = [this] { WaitWhilePaused(); };
  hooks.on_file = [this](const CatalogFile& file, uint64_t bytes_read) {
    if (StopRequested()) return;
    ReportProgress(kMsgPackFile, package::BytesReadReportValue(bytes_read), file.name);
  };
  hooks.memory_budget = pack_memory_budget_;
  hooks.exact_filter_choice = pack_exact_filter_choice_;
  hooks.on_contents_written = [this](bool written) {
    if (!StopRequested()) ReportProgress(kMsgPackContentsWritten, written ? 1 : 0, L"");
  };
  if (source_folder_.empty()) {
    // "" + "\*.*" would list the root of the current drive.
    last_pack_.error = "no source folder";
    last_outcome_ = RunOutcome::kFailed;
    return;
  }
  if (temp_file_.empty()) {
    last_pack_.error = "no temporary folder";
    last_outcome_ = RunOutcome::kFailed;
    return;
  }
  last_pack_ = package::PackFolder(source_folder_, catalog_path_, data_path_, temp_file_, hooks);
  if (last_pack_.stopped || (!last_pack_.ok && StopRequested())) {
    last_outcome_ = RunOutcome::kStopped;
  } else {
    last_outcome_ = last_pack_.ok ? RunOutcome::kSucceeded : RunOutcome::kFailed;
  }
}

}  // namespace zem::workers
