#include "package/package_extractor.h"

#include <memory>
#include <new>

#include "base/file.h"
#include "base/file_system.h"
#include "package/catalog_walk.h"
#include "package/chunked_lzma_stream.h"

namespace zem::package {

bool WriteFileWithRetry(const std::wstring& path, const void* data, size_t size,
                        unsigned retry_delay_ms) {
  File file = File::Create(path, File::Share::kExclusive);
  if (!file.IsOpen()) {
    SleepMilliseconds(retry_delay_ms);
    file = File::Create(path, File::Share::kExclusive);
    if (!file.IsOpen()) return false;
  }
  bool written = file.WriteAll(data, size);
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

ExtractOutcome ExtractPackage(const std::string& catalog_text, const uint8_t* data, size_t size,
                              const std::wstring& destination, const std::wstring& temp_file,
                              const ExtractHooks& hooks) {
  ExtractOutcome outcome;
  DecodeOptions decode;
  decode.should_stop = hooks.should_stop;
  decode.threads = hooks.decode_threads;
  if (!DecodeStreamToFile(data, size, temp_file, &outcome.decoded_total, decode, &outcome.error)) {
    if (hooks.should_stop && hooks.should_stop()) {
      outcome.status = ExtractStatus::kStopped;
      return outcome;
    }
    RemoveFile(temp_file);
    outcome.status = ExtractStatus::kDecodeFailed;
    return outcome;
  }

  File contents = File::OpenRead(temp_file);
  if (!contents.IsOpen()) {
    outcome.status = ExtractStatus::kContentsUnreadable;
    outcome.error = "cannot reopen the decoded contents";
    RemoveFile(temp_file);
    return outcome;
  }

  std::vector<std::wstring> created_folders;
  CreateFolderTree(NativePath(destination + L"\\"), &created_folders);
  for (std::wstring& folder : created_folders) outcome.created.push_back({std::move(folder), true});

  PackageCatalog catalog;
  if (!ParseCatalog(catalog_text, &catalog, &outcome.error)) {
    outcome.status = ExtractStatus::kCatalogInvalid;
    contents.Close();
    RemoveFile(temp_file);
    return outcome;
  }

  uint64_t offset = 0;
  WalkSteps steps;
  steps.should_stop = hooks.should_stop;
  steps.pause_gate = hooks.pause_gate;
  steps.folder_step = [&](CatalogFolder& folder) {
    if (!IsContainedRelativePath(folder.path)) {
      ++outcome.entries_refused;
      if (hooks.on_refused) hooks.on_refused(folder.path);
      return;
    }
    std::wstring path = FolderDestinationPath(destination, folder);
    if (CreateFolder(path)) outcome.created.push_back({std::move(path), true});
  };
  steps.file_step = [&](CatalogFolder& parent, CatalogFile& file) {
    uint32_t length = file.length;
    if (offset + length > outcome.decoded_total || length == 0) return;
    std::wstring relative = FileRelativePath(parent, file);
    if (!IsContainedRelativePath(relative)) {
      ++outcome.entries_refused;
      if (hooks.on_refused) hooks.on_refused(relative);
      offset += length;
      return;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
    if (!bytes) return;
    if (contents.ReadAt(offset, bytes.get(), length) != length) return;
    std::wstring path = FileDestinationPath(destination, parent, file);
    const bool existed = PathExists(path);
    bool written;
    for (;;) {
      written = WriteFileWithRetry(path, bytes.get(), length, hooks.retry_delay_ms);
      bool retry = hooks.on_file && hooks.on_file(file, path, written);
      if (written || !retry) break;
    }
    if (!existed && PathExists(path)) outcome.created.push_back({path, false});
    if (written) {
      ++outcome.files_written;
      outcome.bytes_written += length;
    } else {
      ++outcome.files_failed;
    }
    offset += length;
  };

  if (!WalkCatalog(catalog, steps)) {
    outcome.status = ExtractStatus::kStopped;
    return outcome;  // the temporary file stays for the caller's clean-up
  }
  contents.Close();
  RemoveFile(temp_file);
  outcome.status = ExtractStatus::kDone;
  return outcome;
}

}  // namespace zem::package
