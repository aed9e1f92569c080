#include "package/package_extractor.h"

#include <algorithm>
#include <memory>
#include <new>

#include "base/file.h"
#include "base/file_system.h"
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

ExtractOutcome Extract(const std::string& catalog_text, const uint8_t* data, size_t size,
                       const std::wstring& destination, const std::wstring& temp_file,
                       const ExtractHooks& hooks) {
  ExtractOutcome outcome;
  auto stop_requested = [&hooks] { return hooks.should_stop && hooks.should_stop(); };
  // One handle for both sides: the decoder writes through it while the walk
  // reads the files whose bytes are complete.
  File contents = File::CreateForUpdate(temp_file, File::Share::kRead);
  if (!contents.IsOpen()) {
    outcome.status = ExtractStatus::kDecodeFailed;
    outcome.error = "cannot create the temporary contents file";
    return outcome;
  }
  DecodeOptions decode;
  decode.should_stop = hooks.should_stop;
  decode.threads = hooks.decode_threads;
  decode.resources = hooks.resources;
  StreamDecoder decoder;
  if (!decoder.Start(data, size, &contents, decode, &outcome.error)) {
    contents.Abandon();
    DiscardScratchFile(temp_file);
    outcome.status = ExtractStatus::kDecodeFailed;
    return outcome;
  }
  const uint32_t total = decoder.Total();

  // What this run wrote goes again when the contents turn out not to decode.
  auto fail_decode = [&] {
    decoder.Cancel();
    // The run has failed already; Finish only adds the decoder's reason.
    static_cast<void>(decoder.Finish(outcome.error.empty() ? &outcome.error : nullptr));
    contents.Abandon();
    DiscardScratchFile(temp_file);
    RemoveCreatedPaths(outcome.created);
    outcome.created.clear();
    outcome.status = ExtractStatus::kDecodeFailed;
    return outcome;
  };
  auto stopped = [&] {
    decoder.Cancel();
    static_cast<void>(decoder.Finish(nullptr));  // stopped: its outcome no longer counts
    outcome.status = ExtractStatus::kStopped;
    return outcome;  // the temporary file stays for the caller's clean-up
  };

  std::vector<std::wstring> created_folders;
  // A destination that cannot be made shows as each file failing to be
  // written, which the caller asks about file by file.
  static_cast<void>(CreateFolderTree(NativePath(destination + L"\\"), &created_folders));
  for (std::wstring& folder : created_folders) outcome.created.push_back({std::move(folder), true});

  PackageCatalog catalog;
  std::string catalog_error;
  if (!ParseCatalog(catalog_text, &catalog, &catalog_error)) {
    // A stream that does not decode counts first, as it would have had the
    // whole decode come before the catalog.
    if (!decoder.Finish(&outcome.error)) {
      if (stop_requested()) return stopped();
      contents.Abandon();
      DiscardScratchFile(temp_file);
      outcome.status = ExtractStatus::kDecodeFailed;
      return outcome;
    }
    outcome.error = catalog_error;
    outcome.status = ExtractStatus::kCatalogInvalid;
    contents.Abandon();
    DiscardScratchFile(temp_file);
    return outcome;
  }

  bool decode_failed = false;
  uint64_t offset = 0;
  std::unique_ptr<uint8_t[]> piece;  // the copy buffer, shared by every file
  WalkSteps steps;
  steps.should_stop = [&] { return decode_failed || stop_requested(); };
  steps.pause_gate = hooks.pause_gate;
  steps.folder_step = [&](CatalogFolder& folder) {
    std::wstring path = FolderDestinationPath(destination, folder);
    if (!IsContainedRelativePath(folder.path) || !IsPathInsideFolder(destination, path)) {
      ++outcome.entries_refused;
      if (hooks.on_refused) hooks.on_refused(folder.path);
      return;
    }
    if (CreateFolder(path)) outcome.created.push_back({std::move(path), true});
  };
  steps.file_step = [&](CatalogFolder& parent, CatalogFile& file) {
    uint32_t length = file.length;
    if (offset + length > total || length == 0) return;
    std::wstring relative = FileRelativePath(parent, file);
    if (!IsContainedRelativePath(relative) ||
        !IsPathInsideFolder(destination, FileDestinationPath(destination, parent, file))) {
      ++outcome.entries_refused;
      if (hooks.on_refused) hooks.on_refused(relative);
      offset += length;
      return;
    }
    if (!decoder.WaitFor(offset + length)) {
      decode_failed = true;  // the walk ends before the next entry
      return;
    }
    // The file is copied piece by piece from the decoded contents. A piece
    // buffer that cannot be had, or a short read of the contents, counts as
    // a failed write: reported, and tried again when the receiver asks.
    const uint64_t file_offset = offset;
    const FileBytesReader read = [&](uint64_t at, void* buffer, size_t n) {
      return contents.ReadAt(file_offset + at, buffer, n) == n;
    };
    std::wstring path = FileDestinationPath(destination, parent, file);
    // Whether this run made the file comes from the open itself: under Wine
    // every lookup of a name that does not exist yet reads the folder.
    bool created = false;
    bool written;
    for (;;) {
      if (!piece) piece = ResourcesOrSystem(hooks.resources).AllocateBuffer(kFileCopyPiece);
      written = piece && WriteFileWithRetry(path, length, read, piece.get(), kFileCopyPiece,
                                            hooks.retry_delay_ms, &created);
      bool retry = hooks.on_file && hooks.on_file(file, path, written);
      if (written || !retry) break;
    }
    if (created) outcome.created.push_back({path, false});
    if (written) {
      ++outcome.files_written;
      outcome.bytes_written += length;
    } else {
      ++outcome.files_failed;
    }
    offset += length;
  };

  const bool walked = WalkCatalog(catalog, steps);
  if (stop_requested()) return stopped();
  // Every chunk must decode, also those past the last file's bytes.
  if (!walked || !decoder.Finish(&outcome.error)) return fail_decode();
  contents.Abandon();  // a scratch file: only the product's files count
  DiscardScratchFile(temp_file);
  outcome.decoded_total = total;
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
