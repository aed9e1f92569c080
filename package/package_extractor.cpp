#include "package/package_extractor.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "base/elapsed_sum.h"
#include "base/file.h"
#include "base/file_system.h"
#include "base/scoped_scratch_file.h"
#include "package/catalog_walk.h"
#include "package/chunked_lzma_stream.h"
#include "package/codec_resources.h"
#include "package/stream_decoder.h"

namespace zem::package {

namespace {

// Opens |path| for a new version of the file, as WriteFileWithRetry says.
File OpenForNewVersion(const std::wstring& path, unsigned retry_delay_ms, bool* created) {
  bool existed = true;
  File file = File::Create(path, File::Share::kExclusive, &existed);
  if (!file.IsOpen() && ClearReadOnly(path)) {
    // A read-only file of an earlier version is replaced, as every other
    // file of the product is: left alone, it would stay at the old version.
    file = File::Create(path, File::Share::kExclusive, &existed);
  }
  if (!file.IsOpen()) {
    SleepMilliseconds(retry_delay_ms);
    file = File::Create(path, File::Share::kExclusive, &existed);
  }
  if (file.IsOpen() && !existed && created) *created = true;
  return file;
}

}  // namespace

bool WriteFileWithRetry(const std::wstring& path, const void* data, size_t size,
                        unsigned retry_delay_ms, bool* created) {
  File file = OpenForNewVersion(path, retry_delay_ms, created);
  if (!file.IsOpen()) return false;
  bool written = file.WriteAll(data, size);
  return file.Close() && written;
}

bool WriteFileWithRetry(const std::wstring& path, uint64_t size, const FileBytesReader& read,
                        uint8_t* piece, size_t piece_size, unsigned retry_delay_ms,
                        bool* created) {
  File file = OpenForNewVersion(path, retry_delay_ms, created);
  if (!file.IsOpen()) return false;
  bool written = true;
  for (uint64_t at = 0; written && at < size; at += piece_size) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(piece_size, size - at));
    written = read(at, piece, n) && file.WriteAll(piece, n);
  }
  return file.Close() && written;
}

size_t RemoveCreatedPaths(const std::vector<CreatedPath>& created) {
  size_t left = 0;
  for (const CreatedPath& entry : created) {
    if (!entry.is_folder && !RemoveFile(entry.path) && PathExists(entry.path)) ++left;
  }
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    if (it->is_folder && !RemoveEmptyFolder(it->path) && PathExists(it->path)) ++left;
  }
  return left;
}

namespace {

// A catalog entry that would land outside the destination: counted and
// reported, never written.
void Refuse(const std::wstring& entry, const ExtractHooks& hooks, ExtractOutcome* outcome) {
  ++outcome->entries_refused;
  if (hooks.on_refused) hooks.on_refused(entry);
}

// The destination and its missing parents; what this makes counts as
// created. A destination that cannot be made shows as each file failing
// to be written, which the caller asks about file by file.
void MakeDestination(const std::wstring& destination, ExtractOutcome* outcome) {
  std::vector<std::wstring> created_folders;
  static_cast<void>(CreateFolderTree(NativePath(destination + L"\\"), &created_folders));
  for (std::wstring& folder : created_folders) outcome->created.push_back({std::move(folder), true});
}

// Starts decoding the data stream into |contents|.
bool StartDecoder(const uint8_t* data, size_t size, File* contents, const ExtractHooks& hooks,
                  StreamDecoder* decoder, std::string* error) {
  DecodeOptions decode;
  decode.should_stop = hooks.should_stop;
  decode.threads = hooks.decode_threads;
  decode.resources = hooks.resources;
  return decoder->Start(data, size, contents, decode, error);
}

// The steps of the catalog walk: each folder is made and each file written
// from the decoded contents as soon as its bytes are complete. A file's
// bytes follow the previous file's in the contents; an empty or truncated
// entry has none.
class EntryWriter {
 public:
  EntryWriter(const std::wstring& destination, const ExtractHooks& hooks, StreamDecoder& decoder,
              File& contents, ExtractOutcome& outcome)
      : destination_(destination), hooks_(hooks), decoder_(decoder), contents_(contents),
        outcome_(outcome), total_(decoder.Total()) {}

  // The walk stops once the decode has failed or a stop is asked for.
  WalkSteps Steps(const std::function<bool()>& stop_requested) {
    WalkSteps steps;
    steps.should_stop = [this, stop_requested] { return decode_failed_ || stop_requested(); };
    steps.pause_gate = hooks_.pause_gate;
    steps.folder_step = [this](CatalogFolder& folder) { MakeFolder(folder); };
    steps.file_step = [this](CatalogFolder& parent, CatalogFile& file) { WriteEntryFile(parent, file); };
    return steps;
  }

 private:
  void MakeFolder(CatalogFolder& folder) {
    std::wstring path = FolderDestinationPath(destination_, folder);
    if (!IsContainedRelativePath(folder.path) || !IsPathInsideFolder(destination_, path)) {
      Refuse(folder.path, hooks_, &outcome_);
      return;
    }
    if (CreateFolder(path)) outcome_.created.push_back({std::move(path), true});
  }

  void WriteEntryFile(CatalogFolder& parent, CatalogFile& file) {
    const uint64_t length = file.length;
    // Compared without the sum, which a length near 2^64 would wrap.
    if (length == 0 || length > total_ - offset_) return;
    const std::wstring relative = FileRelativePath(parent, file);
    std::wstring path = FileDestinationPath(destination_, parent, file);
    if (!IsContainedRelativePath(relative) || !IsPathInsideFolder(destination_, path)) {
      Refuse(relative, hooks_, &outcome_);
      offset_ += length;
      return;
    }
    bool decoded;
    {
      ElapsedSum waiting(&outcome_.timings.walk_waiting_us);
      decoded = decoder_.WaitFor(offset_ + length);
    }
    if (!decoded) {
      decode_failed_ = true;  // the walk ends before the next entry
      return;
    }
    // Whether this run made the file comes from the open itself: under Wine
    // every lookup of a name that does not exist yet reads the folder.
    bool created = false;
    const bool written = CopyOut(file, length, path, &created);
    if (created) outcome_.created.push_back({path, false});
    if (written) {
      ++outcome_.files_written;
      outcome_.bytes_written += length;
    } else {
      ++outcome_.files_failed;
    }
    offset_ += length;
  }

  // Copies the file's |length| bytes, at the current offset of the
  // decoded contents, to |path| piece by piece. A
  // piece buffer that cannot be had, or a short read of the contents,
  // counts as a failed write: reported, and tried again when the receiver
  // asks.
  bool CopyOut(const CatalogFile& file, uint64_t length, const std::wstring& path, bool* created) {
    const uint64_t file_offset = offset_;
    const FileBytesReader read = [this, file_offset](uint64_t at, void* buffer, size_t n) {
      return contents_.ReadAt(file_offset + at, buffer, n) == n;
    };
    for (;;) {
      bool written;
      {
        ElapsedSum writing(&outcome_.timings.writing_us);
        if (!piece_) piece_ = ResourcesOrSystem(hooks_.resources).AllocateBuffer(kFileCopyPiece);
        written = piece_ && WriteFileWithRetry(path, length, read, piece_.get(), kFileCopyPiece,
                                               hooks_.retry_delay_ms, created);
      }
      bool retry;
      {
        ElapsedSum reporting(&outcome_.timings.reports_us);
        retry = hooks_.on_file && hooks_.on_file(file, path, written);
      }
      if (written || !retry) return written;
    }
  }

  const std::wstring& destination_;
  const ExtractHooks& hooks_;
  StreamDecoder& decoder_;
  File& contents_;  // read while the decoder writes
  ExtractOutcome& outcome_;
  const uint64_t total_;
  uint64_t offset_ = 0;                 // where the next file's bytes start
  std::unique_ptr<uint8_t[]> piece_;    // the copy buffer, shared by every file
  bool decode_failed_ = false;
};

// The run was stopped: the decoder is stopped too, and its outcome no
// longer counts. The scratch file stays for the caller's clean-up.
ExtractOutcome Stopped(StreamDecoder& decoder, ScopedScratchFile& scratch, ExtractOutcome& outcome) {
  decoder.Cancel();
  static_cast<void>(decoder.Finish(nullptr));
  scratch.Keep();
  outcome.status = ExtractStatus::kStopped;
  return outcome;
}

// The contents did not decode: what this run wrote goes again.
ExtractOutcome DecodeFailed(StreamDecoder& decoder, ScopedScratchFile& scratch, ExtractOutcome& outcome) {
  decoder.Cancel();
  // The run has failed already; Finish only adds the decoder's reason.
  static_cast<void>(decoder.Finish(outcome.error.empty() ? &outcome.error : nullptr));
  scratch.Discard();
  RemoveCreatedPaths(outcome.created);
  outcome.created.clear();
  outcome.status = ExtractStatus::kDecodeFailed;
  return outcome;
}

ExtractOutcome Extract(const std::string& catalog_text, const uint8_t* data, size_t size,
                       const std::wstring& destination, const std::wstring& temp_file,
                       const ExtractHooks& hooks) {
  ExtractOutcome outcome;
  const std::function<bool()> stop_requested = [&hooks] { return hooks.should_stop && hooks.should_stop(); };
  // One handle for both sides: the decoder writes through it while the walk
  // reads the files whose bytes are complete.
  File contents = File::CreateForUpdate(temp_file, File::Share::kRead);
  if (!contents.IsOpen()) {
    outcome.status = ExtractStatus::kDecodeFailed;
    outcome.error = "cannot create the temporary contents file";
    return outcome;
  }
  // A scratch file: only the product's files count. It goes on every way
  // out but a stop.
  ScopedScratchFile scratch(temp_file, &contents);
  StreamDecoder decoder;
  if (!StartDecoder(data, size, &contents, hooks, &decoder, &outcome.error)) {
    outcome.status = ExtractStatus::kDecodeFailed;
    return outcome;
  }
  MakeDestination(destination, &outcome);

  PackageCatalog catalog;
  std::string catalog_error;
  if (!ParseCatalog(catalog_text, &catalog, &catalog_error)) {
    // A stream that does not decode counts first, as it would have had the
    // whole decode come before the catalog.
    if (!decoder.Finish(&outcome.error)) {
      if (stop_requested()) return Stopped(decoder, scratch, outcome);
      outcome.status = ExtractStatus::kDecodeFailed;
      return outcome;
    }
    outcome.error = catalog_error;
    outcome.status = ExtractStatus::kCatalogInvalid;
    return outcome;
  }

  EntryWriter writer(destination, hooks, decoder, contents, outcome);
  const bool walked = WalkCatalog(catalog, writer.Steps(stop_requested));
  if (stop_requested()) return Stopped(decoder, scratch, outcome);
  // Every chunk must decode, also those past the last file's bytes.
  if (!walked || !decoder.Finish(&outcome.error)) return DecodeFailed(decoder, scratch, outcome);
  outcome.decoded_total = decoder.Total();
  outcome.timings.decoder = decoder.Timings();
  outcome.status = ExtractStatus::kDone;
  return outcome;
}

}  // namespace

ExtractOutcome ExtractPackage(const std::string& catalog_text, const uint8_t* data, size_t size,
                              const std::wstring& destination, const std::wstring& temp_file,
                              const ExtractHooks& hooks) {
  try {
    return Extract(catalog_text, data, size, destination, temp_file, hooks);
  } catch (const std::exception&) {
    ExtractOutcome outcome;
    outcome.status = ExtractStatus::kDecodeFailed;
    outcome.error = "out of memory";
    return outcome;
  }
}

}  // namespace zem::package
