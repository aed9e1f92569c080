/*
 * Turns a folder tree into a catalog file and an encoded data stream. FillCatalogFromFolder lists
 * and sorts the entries; Pack then walks that catalog, appends the bytes of the files it names to
 * one temporary file and sets their lengths in the catalog. Lengths are known only after reading,
 * so the catalog is saved before the walk and again after it, and encoding starts once the
 * temporary file is closed. PackFolder wraps the run and turns exceptions into a failed outcome.
 */
#include "package/folder_packer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/file.h"
#include "base/file_system.h"
#include "base/scoped_scratch_file.h"
#include "base/utf.h"
#include "package/catalog_walk.h"
#include "package/chunked_lzma_stream.h"
#include "package/codec_resources.h"

namespace zem::package {
namespace {

constexpr size_t kReadPiece = 1 << 20;

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Folding to upper case places '_' (0x5F) after the letters, so "ab" sorts before "a_". A prefix
// comes before the longer name, and the last comparison puts "A" before "a": distinct names do not
// compare equal, so the sorted order does not depend on how they were listed.
bool CatalogNameLess(const std::wstring& a, const std::wstring& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wchar_t x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool FillFolder(const std::wstring& source, const std::wstring& folder, CatalogFolder* node,
                int depth, std::string* error) {
  // |source| itself is depth 0, so kMaxCatalogDepth levels below it pass, the same limit
  // ParseCatalog applies when it reads a catalog back.
  if (depth > kMaxCatalogDepth) {
    *error = "folders nest deeper than " + std::to_string(kMaxCatalogDepth) + " levels";
    return false;
  }
  struct Entry {
    std::wstring name;
    bool is_folder;
  };
  std::vector<Entry> entries;
  if (!EnumerateFolder(NativePath(folder), [&](const std::wstring& name, bool is_folder) {
        entries.push_back({name, is_folder});
      })) {
    *error = "cannot list folder " + WideToUtf8(NativePath(folder));
    return false;
  }
  // File systems list a folder in orders of their own (NTFS by name, ext4 by
  // hash): the catalog takes the entries sorted by name, as NTFS lists them
  // (ASCII letters without case, then ordinal), so that the same tree packs
  // into the same bytes on every machine.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return CatalogNameLess(a.name, b.name); });
  for (const Entry& entry : entries) {
    if (entry.name.find(L'\\') != std::wstring::npos) {
      *error = "cannot pack " + WideToUtf8(NativePath(folder + L"\\" + entry.name)) +
               ": a name in a package cannot hold a backslash";
      return false;
    }
    if (!entry.is_folder) {
      node->AddFile(entry.name);
    } else if (entry.name[0] != L'.') {
      std::wstring full = folder + L"\\" + entry.name;
      // The stored path is relative to |source| with a separator at both ends: for source C:\src
      // and full C:\src\a\b it is \a\b\. The sub-folder is filled before this node takes another
      // one, so the reference is not used after a later AddFolder.
      CatalogFolder& sub = node->AddFolder(full.substr(source.size()) + L"\\");
      if (!FillFolder(source, full, &sub, depth + 1, error)) return false;
    }
  }
  return true;
}

uint32_t CountFiles(const CatalogFolder& folder) {
  uint32_t n = static_cast<uint32_t>(folder.files.size());
  for (const CatalogFolder& sub : folder.folders) n += CountFiles(sub);
  return n;
}

}  // namespace

bool FillCatalogFromFolder(const std::wstring& source, PackageCatalog* catalog,
                           std::string* error) {
  *catalog = PackageCatalog();
  return FillFolder(source, source, &catalog->root, 0, error);
}

namespace {

PackOutcome Pack(const std::wstring& source, const std::wstring& catalog_path,
                 const std::wstring& data_path, const std::wstring& temp_file,
                 const PackHooks& hooks) {
  PackOutcome outcome;
  PackageCatalog catalog;
  if (!FillCatalogFromFolder(source, &catalog, &outcome.error)) return outcome;
  if (!SaveCatalog(catalog, catalog_path)) {
    outcome.error = "cannot write the catalog file";
    return outcome;
  }
  if (hooks.on_catalog_filled) hooks.on_catalog_filled(CountFiles(catalog.root));

  std::unique_ptr<uint8_t[]> piece = ResourcesOrSystem(hooks.resources).AllocateBuffer(kReadPiece);
  if (!piece) {
    outcome.error = "out of memory";
    return outcome;
  }
  File contents = File::Create(temp_file, File::Share::kExclusive);
  // A failure to create the file does not end the run here: the walk still sets lengths and
  // reports files, and the run fails after the second save.
  bool contents_ok = contents.IsOpen();
  // The contents only feed the encoder: the file goes on every way out.
  ScopedScratchFile scratch(temp_file, &contents);

  WalkSteps steps;
  steps.should_stop = hooks.should_stop;
  steps.pause_gate = hooks.pause_gate;
  steps.file_step = [&](CatalogFolder& parent, CatalogFile& file) {
    std::wstring path = NativePath(source + FileRelativePath(parent, file));
    uint64_t read = 0;
    File in = File::OpenRead(path);
    uint64_t length = 0;
    if (!in.IsOpen()) {
      ++outcome.unreadable;
    } else if (in.Length(&length)) {
      while (read < length) {
        // A file of 2.5 MiB is read as 1, 1 and 0.5 MiB. The length taken after opening is the
        // bound, so bytes added to the file meanwhile stay out.
        size_t want = static_cast<size_t>(std::min<uint64_t>(kReadPiece, length - read));
        size_t got = in.Read(piece.get(), want);
        // After one failed write nothing more is appended, but reading goes on so that lengths and
        // counts are still gathered.
        if (got > 0 && contents_ok && !contents.WriteAll(piece.get(), got)) contents_ok = false;
        read += got;
        if (got < want) break;  // the file shrank or a read failed: keep what was read
      }
    }
    // The lengths have to add up to the contents file, so this is the count actually read, not the
    // size taken after opening.
    file.length = read;
    if (read != 0) ++outcome.files;
    outcome.contents_bytes += read;
    if (hooks.on_file) hooks.on_file(file, file.length);
  };

  if (!WalkCatalog(catalog, steps)) {
    outcome.stopped = true;
    outcome.error = "stopped";
    return outcome;
  }
  // Closed before encoding because the encoder is given the same path and this handle is
  // exclusive; a failed close counts as a failed write.
  if (!contents.Close()) contents_ok = false;
  if (hooks.on_contents_written) hooks.on_contents_written(contents_ok);
  if (!SaveCatalog(catalog, catalog_path)) {
    outcome.error = "cannot write the catalog file";
    return outcome;
  }
  if (!contents_ok) {
    // A data stream made from incomplete contents would not match the
    // catalog; fail instead of writing a package that extracts wrongly.
    if (outcome.error.empty()) outcome.error = "cannot write the temporary contents file";
    return outcome;
  }
  EncodeOptions encode;
  encode.should_stop = hooks.should_stop;
  encode.progress = hooks.on_encode_progress;
  encode.threads = hooks.threads;
  encode.memory_budget = hooks.memory_budget;
  encode.exact_filter_choice = hooks.exact_filter_choice;
  encode.resources = hooks.resources;
  std::string encode_error;
  outcome.ok = EncodeFileToStream(temp_file, data_path, encode, &encode_error);
  if (!outcome.ok) outcome.error = "encoding the data stream failed: " + encode_error;
  return outcome;
}

}  // namespace

PackOutcome PackFolder(const std::wstring& source, const std::wstring& catalog_path,
                       const std::wstring& data_path, const std::wstring& temp_file,
                       const PackHooks& hooks) {
  try {
    return Pack(source, catalog_path, data_path, temp_file, hooks);
  } catch (const std::exception&) {
    // The contents file may be left half written; it is ours to remove.
    DiscardScratchFile(temp_file);
    PackOutcome outcome;
    outcome.error = "out of memory";
    return outcome;
  }
}

}  // namespace zem::package
