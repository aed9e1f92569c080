// Extracting a package (catalog text + data stream) into a folder.
//
// The sequence: start decoding the data stream into a temporary contents
// file (on threads of its own, see StreamDecoder), create the destination
// with its parents, parse the catalog, then walk it, writing each non-empty
// file from the contents at the running offset as soon as its bytes are
// decoded; later chunks decode meanwhile.
//
// A stream that turns out not to decode (a corrupt chunk after files were
// written, or a chunk past the last file's bytes) fails the extraction
// after the fact: the walk ends before its next entry, every file and
// folder this run created is removed again (as RemoveCreatedPaths does),
// the temporary file is deleted, and the status is kDecodeFailed. on_file
// has then been called for the files written before the failure; they are
// gone when ExtractPackage returns. A corrupt framing fails before anything
// is created.
// Files whose bytes lie past the decoded contents, and files of length 0,
// are skipped without a word. A catalog entry whose path would leave the
// destination ("..", a drive or stream colon, ...) is refused: nothing is
// written for it, on_refused is told, and its bytes are passed over so that
// the files after it still get their own contents.
//
// Runs on the calling thread; the hooks are called on that thread too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/codec_resources.h"
#include "package/package_catalog.h"
#include "package/stream_decoder.h"

namespace zem::package {

struct ExtractHooks {
  // Checked between chunks while decoding (on the decoding threads) and
  // before each folder and file while walking. May be empty; must be safe to
  // call from any thread.
  std::function<bool()> should_stop;
  // Called before each file; blocks while extraction is paused. May be empty.
  std::function<void()> pause_gate;
  // Called after each attempt to write a non-empty file. When |written| is
  // false, returning true writes the same bytes again (and calls again). A
  // file whose buffer cannot be allocated counts as not written.
  // May be empty.
  std::function<bool(const CatalogFile& file, const std::wstring& path, bool written)> on_file;
  // Called for each refused folder or file with its catalog path. May be empty.
  std::function<void(const std::wstring& relative_path)> on_refused;
  // Chunks decoded at once; 0 means one per processor.
  unsigned decode_threads = 0;
  // Wait between the two attempts to open a file for writing.
  unsigned retry_delay_ms = 1000;
  // Buffers and threads for decoding and copying; null means
  // SystemCodecResources() (package/codec_resources.h).
  CodecResources* resources = nullptr;
};

enum class ExtractStatus {
  kDone,                // the walk reached its end
  kStopped,             // should_stop ended it; the temporary file is left in place
  kDecodeFailed,        // the data stream did not decode (temporary file deleted)
  kContentsUnreadable,  // the decoded temporary file could not be opened
  kCatalogInvalid,      // the catalog text did not parse
};

// A file or folder that an extraction created (it did not exist before).
struct CreatedPath {
  std::wstring path;
  bool is_folder = false;
};

// Where an extraction's time went, for a profile. The walk (the calling
// thread) and the decoding threads run at once, and the walk's own steps
// interleave file by file: each figure is a sum of durations, not a span.
struct ExtractTimings {
  uint64_t walk_waiting_us = 0;  // the walk waiting for a file's bytes to be decoded
  uint64_t writing_us = 0;       // writing files: opening, copying from the contents file, closing
  uint64_t reports_us = 0;       // in on_file: the receiver's handling of each file's report
  DecodeTimings decoder;         // the decoding threads (sums over the threads)
};

struct ExtractOutcome {
  ExtractStatus status = ExtractStatus::kDone;
  std::string error;           // what failed, for kDecodeFailed .. kCatalogInvalid
  uint64_t decoded_total = 0;  // length of the decoded contents
  uint32_t files_written = 0;
  uint32_t files_failed = 0;   // non-empty files that could not be written in the end
  uint32_t entries_refused = 0;
  uint64_t bytes_written = 0;
  // What this run created, in creation order: the destination and its
  // missing parents, the catalog's folders, and the files that did not
  // exist before they were written. Files that were there already and were
  // overwritten are not listed.
  std::vector<CreatedPath> created;
  ExtractTimings timings;
};

// Extracts into |destination| (no trailing separator needed), decoding via
// |temp_file|, which is created, and deleted again unless the run stopped.
// Never throws.
ExtractOutcome ExtractPackage(const std::string& catalog_text, const uint8_t* data, size_t size,
                              const std::wstring& destination, const std::wstring& temp_file,
                              const ExtractHooks& hooks = {});

// Undoes an extraction that was abandoned: removes the files in |created|,
// then each folder in |created| that is empty by then, in reverse creation
// order. Nothing else is touched, so a folder that also holds other files
// (the user's own, or files that were overwritten) stays with them. Returns
// the number of entries that could not be removed.
size_t RemoveCreatedPaths(const std::vector<CreatedPath>& created);

// Where a file's bytes come from: |read| fills |buffer| with the |size|
// bytes at |offset| of the file's contents, false when it cannot.
using FileBytesReader = std::function<bool(uint64_t offset, void* buffer, size_t size)>;

// The piece in which an extracted file is copied from the decoded contents
// to its place: a file's size never sets what the run holds in memory.
inline constexpr size_t kFileCopyPiece = 1u << 20;

// Writes |size| bytes to |path| (created or truncated, no sharing). A
// read-only file there is replaced: its mark is cleared first. When the
// first open fails otherwise, waits |retry_delay_ms| and tries once more. True when
// the whole buffer was written. |*created| (may be null) is set to true when
// this call made the file (it did not exist before), else left alone.
[[nodiscard]] bool WriteFileWithRetry(const std::wstring& path, const void* data, size_t size,
                        unsigned retry_delay_ms, bool* created = nullptr);

// The same for bytes that |read| gives piece by piece through |piece|
// (|piece_size| bytes, at least 1): false as well when a read fails.
[[nodiscard]] bool WriteFileWithRetry(const std::wstring& path, uint64_t size,
                                      const FileBytesReader& read, uint8_t* piece,
                                      size_t piece_size, unsigned retry_delay_ms,
                                      bool* created = nullptr);

}  // namespace zem::package
