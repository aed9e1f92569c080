// Packing a folder tree into a package: a catalog file and a data stream.
//
// The catalog lists each folder's entries sorted by name as NTFS lists
// them (ASCII letters without case, then ordinal), whatever order the file
// system enumerates them in, so that a tree packs into the same bytes on
// every machine (folders whose name starts with a full stop are left out,
// such files are kept). The walk then reads every file in walk order (each sub-folder's
// contents before the files of its own level), appends its bytes to a
// temporary contents file as it goes (so memory holds one piece of one file,
// whatever the tree's size), and sets "l" to the bytes read. The contents
// file is finally encoded into the data stream.
//
// Runs on the calling thread; the hooks are called on that thread too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "package/codec_resources.h"
#include "package/package_catalog.h"

namespace zem::package {

// Fills |catalog| from |source| (no trailing separator). False, with |error|
// set, when a folder cannot be listed or a name cannot stand in a catalog
// (it holds a backslash).
[[nodiscard]] bool FillCatalogFromFolder(const std::wstring& source, PackageCatalog* catalog,
                           std::string* error);

struct PackHooks {
  // Checked before each folder and file and between encoded chunks.
  std::function<bool()> should_stop;
  // Once the catalog is filled: how many files the walk will visit.
  std::function<void(uint32_t file_count)> on_catalog_filled;
  // Called before each file; blocks while packing is paused. May be empty.
  std::function<void()> pause_gate;
  // After each file is read: its name and the bytes read (0 when it could
  // not be opened or is empty; a file's length has no limit below 64 bits).
  // May be empty.
  std::function<void(const CatalogFile& file, uint64_t bytes_read)> on_file;
  // When the walk has ended: whether every byte reached the contents file.
  std::function<void(bool written)> on_contents_written;
  // While encoding: input bytes done so far and in all.
  std::function<void(uint64_t done, uint64_t total)> on_encode_progress;
  // Threads for encoding; 0 means one per processor.
  unsigned threads = 0;
  // Memory the encoders may plan for; 0 means the default (see
  // EncodeOptions in package/chunked_lzma_stream.h).
  uint64_t memory_budget = 0;
  // Encode every slice both ways and keep the smaller block (see
  // EncodeOptions::exact_filter_choice).
  bool exact_filter_choice = false;
  // Buffers and threads for reading and encoding; null means
  // SystemCodecResources() (package/codec_resources.h).
  CodecResources* resources = nullptr;
};

// A file's bytes read as the packer's per-file report (101) carries them:
// the report's value is 32-bit and signed, so a file of 2 GiB or more
// reports INT32_MAX. The catalog's "l" keeps the whole 64-bit length.
[[nodiscard]] inline int32_t BytesReadReportValue(uint64_t bytes_read) {
  return bytes_read > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(bytes_read);
}

struct PackOutcome {
  bool ok = false;
  bool stopped = false;
  std::string error;
  uint32_t files = 0;          // files read with at least one byte
  uint32_t unreadable = 0;     // files that could not be opened
  uint64_t contents_bytes = 0;
};

// Packs |source| into |catalog_path| and |data_path|, with |temp_file| as
// the contents file (created, and deleted at the end). Never throws:
// running out of memory or threads ends the run with ok false and an error.
PackOutcome PackFolder(const std::wstring& source, const std::wstring& catalog_path,
                       const std::wstring& data_path, const std::wstring& temp_file,
                       const PackHooks& hooks = {});

}  // namespace zem::package
