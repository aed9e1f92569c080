// Packing folders and extracting packages, end to end through the files.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "base/file_system.h"
#include "base/utf.h"
#include "package/catalog_walk.h"
#include "package/chunked_lzma_stream.h"
#include "package/folder_packer.h"
#include "package/package_extractor.h"
#include "test_util.h"

namespace zem::package {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::Wide;
using testing::WriteBytes;

// Every regular file below |root|, by its relative path, with its bytes;
// folders as "<dir>".
std::map<std::wstring, std::string> Snapshot(const fs::path& root) {
  std::map<std::wstring, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::wstring relative = Wide(fs::relative(entry.path(), root));
    out[relative] = entry.is_directory() ? "<dir>" : ReadBytes(entry.path());
  }
  return out;
}

struct Package {
  std::string catalog;
  std::string data;
};

Package Pack(const ScratchDir& work, const fs::path& source, PackHooks hooks = {}) {
  PackOutcome outcome = PackFolder(Wide(source), Wide(work.path() / "catalog.xml"),
                                   Wide(work.path() / "data.bin"), Wide(work.path() / "pack.tmp"), hooks);
  EXPECT_TRUE(outcome.ok) << outcome.error;
  EXPECT_FALSE(fs::exists(work.path() / "pack.tmp"));
  return {ReadBytes(work.path() / "catalog.xml"), ReadBytes(work.path() / "data.bin")};
}

ExtractOutcome Extract(const Package& package, const ScratchDir& work, const fs::path& dest,
                       ExtractHooks hooks = {}) {
  return ExtractPackage(package.catalog, reinterpret_cast<const uint8_t*>(package.data.data()),
                        package.data.size(), Wide(dest), Wide(work.path() / "extract.tmp"), hooks);
}

TEST(PackageRoundTrip, ReproducesEveryNonEmptyFile) {
  ScratchDir work;
  const fs::path src = work.path() / "src";
  // Interleaved files and folders, nesting, empty files, dot-files and
  // dot-folders, non-ASCII and XML-special names.
  const std::map<std::wstring, std::string> files = {
      {L"a.txt", "alpha"},
      {L"empty.bin", ""},
      {L".dotfile", "kept"},
      {L"sub\\b.dll", testing::PatternBytes(70000, 9)},
      {L"sub\\deeper\\c.dat", "c"},
      {L"sub\\deeper\\empty", ""},
      {L"z-after\\d.txt", "d"},
      {L"\x4E2D\x6587\\\x6587\x4EF6 & 'a' [x].txt", "non-ascii"},
      {L".git\\config", "never packed"},
      {L"sub\\.svn\\entries", "never packed"},
      {L"emptydir\\.keep", ""},
  };
  for (const auto& [name, bytes] : files) WriteBytes(src / testing::Rel(name), bytes);
#ifndef _WIN32
  // Names Windows does not allow but other systems do; the catalog escapes them.
  WriteBytes(src / "sub" / "<x> \"q\".txt", "special");
#endif
  fs::create_directories(src / "onlyempty");

  std::vector<std::wstring> reported;
  PackHooks hooks;
  bool contents_written = false;
  hooks.on_file = [&](const CatalogFile& file, uint64_t bytes) { reported.push_back(file.name); };
  hooks.on_contents_written = [&](bool ok) { contents_written = ok; };
  Package package = Pack(work, src, hooks);
  EXPECT_TRUE(contents_written);
  EXPECT_EQ(package.catalog.find(".git"), std::string::npos);
  EXPECT_EQ(package.catalog.find(".svn"), std::string::npos);
  EXPECT_NE(package.catalog.find("<f n=\".dotfile\" l=\"4\"></f>"), std::string::npos);
  EXPECT_NE(package.catalog.find("<f n=\"empty.bin\"></f>"), std::string::npos);
#ifndef _WIN32
  const size_t kSpecial = 1;
#else
  const size_t kSpecial = 0;
#endif
  EXPECT_EQ(reported.size(), 9u + kSpecial);  // every file the catalog lists, empty ones too

  std::vector<std::wstring> written;
  ExtractHooks extract_hooks;
  extract_hooks.on_file = [&](const CatalogFile& file, const std::wstring&, bool ok) {
    EXPECT_TRUE(ok);
    written.push_back(file.name);
    return false;
  };
  ExtractOutcome outcome = Extract(package, work, work.path() / "out" / "nested", extract_hooks);
  ASSERT_EQ(outcome.status, ExtractStatus::kDone) << outcome.error;
  EXPECT_FALSE(fs::exists(work.path() / "extract.tmp"));

  std::map<std::wstring, std::string> expected = Snapshot(src);
  for (auto it = expected.begin(); it != expected.end();) {
    std::string utf8 = WideToUtf8(it->first);
    bool dot_folder = utf8.rfind(".git", 0) == 0 || utf8.find(".svn") != std::string::npos;
    bool empty_file = it->second.empty();
    it = (dot_folder || empty_file) ? expected.erase(it) : std::next(it);
  }
  EXPECT_EQ(Snapshot(work.path() / "out" / "nested"), expected);
  EXPECT_EQ(written.size(), 6u + kSpecial);
  EXPECT_EQ(outcome.files_written, 6u + kSpecial);
}

TEST(PackageRoundTrip, ContentsFollowTheWalkNotTheCatalogOrder) {
  ScratchDir work;
  const fs::path src = work.path() / "src";
  WriteBytes(src / "root.txt", "ROOT");
  WriteBytes(src / "dir" / "inner.txt", "INNER");
  Package package = Pack(work, src);
  // Whatever order the folder was listed in, the folder's contents come first.
  ScratchDir out;
  std::string error;
  uint64_t total = 0;
  ASSERT_TRUE(DecodeStreamToFile(reinterpret_cast<const uint8_t*>(package.data.data()),
                                 package.data.size(), Wide(out.path() / "c.bin"), &total, {}, &error));
  EXPECT_EQ(ReadBytes(out.path() / "c.bin"), "INNERROOT");
}

TEST(PackageRoundTrip, LargeFilesAcrossChunkBoundaries) {
  ScratchDir work;
  const fs::path src = work.path() / "src";
  std::string a(kChunkSize, 'a');
  std::string b(kChunkSize + 1ull, 'b');
  for (size_t i = 0; i < a.size(); i += 65537) a[i] = static_cast<char>(i);
  for (size_t i = 0; i < b.size(); i += 65521) b[i] = static_cast<char>(i >> 3);
  b.back() = '!';
  WriteBytes(src / "big" / "fifty.bin", a);
  WriteBytes(src / "big" / "fifty-one.bin", b);
  Package package = Pack(work, src);
  ExtractOutcome outcome = Extract(package, work, work.path() / "out");
  ASSERT_EQ(outcome.status, ExtractStatus::kDone) << outcome.error;
  EXPECT_EQ(outcome.decoded_total, 2ull * kChunkSize + 1);
  EXPECT_TRUE(ReadBytes(work.path() / "out" / "big" / "fifty.bin") == a);
  EXPECT_TRUE(ReadBytes(work.path() / "out" / "big" / "fifty-one.bin") == b);
}

// The packer's per-file report carries bytes read in a signed 32-bit
// value: a file of 2 GiB or more reports the largest, never its low bits
// (a file of 4 GiB + 5 bytes is no 5-byte file) or a negative count.
TEST(PackReport, BytesReadHoldAtTheLargest32BitValue) {
  const struct {
    uint64_t bytes;
    int32_t value;
  } cases[] = {{0, 0},
               {1, 1},
               {(1ull << 31) - 1, INT32_MAX},
               {1ull << 31, INT32_MAX},
               {(1ull << 32) + 5, INT32_MAX},
               {UINT64_MAX, INT32_MAX},
               {70000, 70000}};
  for (const auto& c : cases) EXPECT_EQ(BytesReadReportValue(c.bytes), c.value) << c.bytes;
}

// A package whose catalog is written by hand over a known contents string.
Package HandMade(const ScratchDir& work, const std::string& catalog_body, const std::string& contents) {
  WriteBytes(work.path() / "contents.bin", contents);
  std::string error;
  EXPECT_TRUE(EncodeFileToStream(Wide(work.path() / "contents.bin"), Wide(work.path() / "hand.bin"), {}, &error));
  return {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<catalog>" + catalog_body + "</catalog>\r\n",
          ReadBytes(work.path() / "hand.bin")};
}

TEST(PackageExtract, SkipsLengthsPastTheEndAndEmptyEntries) {
  ScratchDir work;
  Package package = HandMade(work,
                             "<f n=\"one\" l=\"3\"></f><f n=\"none\"></f><f n=\"zero\" l=\"0\"></f>"
                             "<f n=\"toolong\" l=\"100\"></f><f n=\"two\" l=\"4\"></f>"
                             "<f n=\"past\" l=\"1\"></f>",
                             "1112222");
  int reports = 0;
  ExtractHooks hooks;
  hooks.on_file = [&](const CatalogFile&, const std::wstring&, bool) { return ++reports, false; };
  ExtractOutcome outcome = Extract(package, work, work.path() / "out", hooks);
  ASSERT_EQ(outcome.status, ExtractStatus::kDone);
  EXPECT_EQ(ReadBytes(work.path() / "out" / "one"), "111");
  EXPECT_EQ(ReadBytes(work.path() / "out" / "two"), "2222");  // the offset did not move for "toolong"
  for (const char* absent : {"none", "zero", "toolong", "past"}) {
    EXPECT_FALSE(fs::exists(work.path() / "out" / absent)) << absent;
  }
  EXPECT_EQ(reports, 2);
}

// Lengths of 2 GiB, 4 GiB and more over a small stream: each lies past the
// end and is skipped whole, and the offset stays, so the file after it
// gets the next bytes. Cut to 32 bits, such a length would name a few
// bytes and take them; added to the offset, one near 2^64 would wrap
// around and seem to fit.
TEST(PackageExtract, HugeLengthsPastTheEndAreSkippedWhole) {
  const char* lengths[] = {"2147483648",  "4294967295",  "4294967296",           "4294967299",
                           "8589934595",  "1099511627779", "18446744073709551614", "18446744073709551615",
                           "99999999999999999999"};
  for (const char* length : lengths) {
    ScratchDir work;
    Package package = HandMade(work,
                               std::string("<f n=\"first\" l=\"2\"></f><f n=\"huge\" l=\"") + length +
                                   "\"></f><f n=\"next\" l=\"3\"></f>",
                               "AABBBxyz");
    ExtractOutcome outcome = Extract(package, work, work.path() / "out");
    ASSERT_EQ(outcome.status, ExtractStatus::kDone) << length << ": " << outcome.error;
    EXPECT_EQ(Snapshot(work.path() / "out"),
              (std::map<std::wstring, std::string>{{L"first", "AA"}, {L"next", "BBB"}}))
        << length;
    EXPECT_EQ(outcome.decoded_total, 8u);
    EXPECT_EQ(outcome.bytes_written, 5u);
  }
}

TEST(PackageExtract, RefusesPathsThatLeaveTheDestination) {
  ScratchDir work;
  Package package = HandMade(work,
                             "<p n=\"\\..\\\"><f n=\"escaped\" l=\"2\"></f></p>"
                             "<p n=\"\\ok\\\"><f n=\"..\\..\\up\" l=\"2\"></f><f n=\"fine\" l=\"2\"></f></p>"
                             "<f n=\"C:\\abs\" l=\"2\"></f><f n=\"last\" l=\"2\"></f>",
                             "AABBCCDDEE");
  std::vector<std::string> refused;
  ExtractHooks hooks;
  hooks.on_refused = [&](const std::wstring& path) { refused.push_back(WideToUtf8(path)); };
  const fs::path dest = work.path() / "a" / "b" / "dest";
  ExtractOutcome outcome = Extract(package, work, dest, hooks);
  ASSERT_EQ(outcome.status, ExtractStatus::kDone);
  EXPECT_EQ(refused, (std::vector<std::string>{"\\..\\", "\\..\\escaped", "\\ok\\..\\..\\up", "\\C:\\abs"}));
  EXPECT_EQ(outcome.entries_refused, 4u);
  // The files after a refused entry still get their own bytes.
  EXPECT_EQ(ReadBytes(dest / "ok" / "fine"), "CC");
  EXPECT_EQ(ReadBytes(dest / "last"), "EE");
  EXPECT_FALSE(fs::exists(work.path() / "a" / "b" / "escaped"));
  EXPECT_FALSE(fs::exists(work.path() / "a" / "up"));
}

TEST(PackageExtract, RefusesDeviceNames) {
  ScratchDir work;
  Package package = HandMade(work,
                             "<p n=\"\\nul\\\"><f n=\"inside\" l=\"2\"></f></p>"
                             "<f n=\"aux.dll\" l=\"3\"></f><f n=\"next.dll\" l=\"2\"></f>"
                             "<f n=\"CON .\" l=\"1\"></f><f n=\"COM0\" l=\"2\"></f>",
                             "AAxxxBByCC");
  std::vector<std::string> refused;
  ExtractHooks hooks;
  hooks.on_refused = [&](const std::wstring& path) { refused.push_back(WideToUtf8(path)); };
  const fs::path dest = work.path() / "dest";
  ExtractOutcome outcome = Extract(package, work, dest, hooks);
  ASSERT_EQ(outcome.status, ExtractStatus::kDone);
  EXPECT_EQ(refused, (std::vector<std::string>{"\\nul\\", "\\nul\\inside", "\\aux.dll", "\\CON ."}));
  EXPECT_EQ(outcome.entries_refused, 4u);
  // Each refused entry's bytes are passed over.
  EXPECT_EQ(ReadBytes(dest / "next.dll"), "BB");
  EXPECT_EQ(ReadBytes(dest / "COM0"), "CC");
  EXPECT_EQ(Snapshot(dest), (std::map<std::wstring, std::string>{{L"next.dll", "BB"}, {L"COM0", "CC"}}));
}

TEST(PackageExtract, FailedWriteIsReportedAndRetriedOnRequest) {
  ScratchDir work;
  Package package = HandMade(work, "<f n=\"blocked\" l=\"3\"></f><f n=\"after\" l=\"2\"></f>", "XYZab");
  const fs::path dest = work.path() / "out";
  fs::create_directories(dest / "blocked");  // a folder where the file should go
  std::vector<bool> attempts;
  ExtractHooks hooks;
  hooks.retry_delay_ms = 1;
  hooks.on_file = [&](const CatalogFile& file, const std::wstring&, bool written) {
    if (file.name != L"blocked") return false;
    attempts.push_back(written);
    if (!written && attempts.size() == 2) fs::remove(dest / "blocked");  // the user freed it
    return !written;
  };
  ExtractOutcome outcome = Extract(package, work, dest, hooks);
  ASSERT_EQ(outcome.status, ExtractStatus::kDone);
  EXPECT_EQ(attempts, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(ReadBytes(dest / "blocked"), "XYZ");
  EXPECT_EQ(ReadBytes(dest / "after"), "ab");

  // Without a retry the file is skipped and the walk goes on.
  fs::remove_all(dest);
  fs::create_directories(dest / "blocked");
  hooks.on_file = {};
  outcome = Extract(package, work, dest, hooks);
  EXPECT_EQ(outcome.files_failed, 1u);
  EXPECT_EQ(ReadBytes(dest / "after"), "ab");
}

// A read-only file of an earlier version is replaced like any other file:
// left alone, it would stay at the old version while the run succeeds.
TEST(PackageExtract, AReadOnlyFileOfAnEarlierVersionIsReplaced) {
  ScratchDir work;
  Package package = HandMade(work, "<f n=\"old.dll\" l=\"3\"></f>", "new");
  const fs::path dest = work.path() / "out";
  fs::create_directories(dest);
  WriteBytes(dest / "old.dll", "old version");
  fs::permissions(dest / "old.dll", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  std::vector<bool> reports;
  ExtractHooks hooks;
  hooks.retry_delay_ms = 1;
  hooks.on_file = [&](const CatalogFile&, const std::wstring&, bool written) {
    reports.push_back(written);
    return false;
  };
  ExtractOutcome outcome = Extract(package, work, dest, hooks);
  ASSERT_EQ(outcome.status, ExtractStatus::kDone);
  EXPECT_EQ(reports, std::vector<bool>{true});
  EXPECT_EQ(ReadBytes(dest / "old.dll"), "new");
  EXPECT_TRUE(outcome.created.empty()) << "an overwritten file is not this run's to remove";
}

// A file is copied to its place in pieces: sizes around the piece's edges
// arrive whole, and a read that fails midway is a failed write, not a
// shorter file that counts as written.
TEST(PackageExtract, FilesAreCopiedInPiecesAndAFailedReadFailsTheFile) {
  ScratchDir work;
  constexpr size_t kPiece = 4;
  std::string source = "0123456789abcdefghij";
  for (size_t size : {size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 3}) {
    const fs::path path = work.path() / ("copy" + std::to_string(size));
    uint8_t piece[kPiece];
    FileBytesReader read = [&](uint64_t at, void* buffer, size_t n) {
      if (at + n > size || n > kPiece) return false;
      std::memcpy(buffer, source.data() + at, n);
      return true;
    };
    bool created = false;
    ASSERT_TRUE(WriteFileWithRetry(Wide(path), size, read, piece, kPiece, 1, &created)) << size;
    EXPECT_TRUE(created);
    EXPECT_EQ(ReadBytes(path), source.substr(0, size));
  }
  uint8_t piece[kPiece];
  int reads = 0;
  FileBytesReader failing = [&](uint64_t, void* buffer, size_t n) {
    std::memset(buffer, 'x', n);
    return ++reads < 2;
  };
  EXPECT_FALSE(WriteFileWithRetry(Wide(work.path() / "cut"), 10, failing, piece, kPiece, 1));
  EXPECT_EQ(reads, 2) << "the copy stops at the failed read";
}

TEST(PackageExtract, FailuresAndStops) {
  ScratchDir work;
  Package package = HandMade(work, "<p n=\"\\d\\\"><f n=\"x\" l=\"2\"></f></p>", "xx");
  const fs::path temp = work.path() / "extract.tmp";

  ExtractOutcome bad_catalog = Extract({"<catalog><p>", package.data}, work, work.path() / "o1");
  EXPECT_EQ(bad_catalog.status, ExtractStatus::kCatalogInvalid);
  EXPECT_FALSE(fs::exists(temp));

  ExtractOutcome bad_data = Extract({package.catalog, package.data.substr(0, 20)}, work, work.path() / "o2");
  EXPECT_EQ(bad_data.status, ExtractStatus::kDecodeFailed);
  EXPECT_FALSE(bad_data.error.empty());
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_FALSE(fs::exists(work.path() / "o2"));

  // A stop during the walk leaves the decoded contents for the caller.
  ExtractHooks hooks;
  int checks = 0;
  hooks.should_stop = [&] { return ++checks > 2; };
  ExtractOutcome stopped = Extract(package, work, work.path() / "o3", hooks);
  EXPECT_EQ(stopped.status, ExtractStatus::kStopped);
  EXPECT_TRUE(fs::exists(temp));
  EXPECT_FALSE(fs::exists(work.path() / "o3" / "d" / "x"));
}

// Files are written while later chunks still decode. When a later chunk
// turns out corrupt, the files already written (and reported) are removed
// again, with the folders the run made; what was there before stays.
TEST(PackageExtract, ALaterChunkThatDoesNotDecodeTakesBackTheFilesWritten) {
  ScratchDir work;
  std::string contents(kChunkSize + 1000ull, 'c');
  for (size_t i = 0; i < contents.size(); i += 4093) contents[i] = static_cast<char>(i);
  Package package = HandMade(work,
                             "<p n=\"\\d\\\"><f n=\"first\" l=\"1000\"></f></p>"
                             "<f n=\"big\" l=\"" + std::to_string(kChunkSize - 1000) + "\"></f>"
                             "<f n=\"tail\" l=\"1000\"></f>",
                             contents);
  std::vector<ChunkInfo> chunks;
  ASSERT_TRUE(ReadChunkTable(reinterpret_cast<const uint8_t*>(package.data.data()),
                             package.data.size(), &chunks, nullptr));
  ASSERT_EQ(chunks.size(), 2u);
  // Same framing, garbage LZMA data in the second block.
  for (size_t i = chunks[1].block_offset + kBlockHeaderSize;
       i < chunks[1].block_offset + chunks[1].block_size; ++i) {
    package.data[i] = static_cast<char>(0xFF);
  }

  const fs::path dest = work.path() / "dest";
  WriteBytes(dest / "mine.txt", "mine");
  // The second chunk starts decoding only once "first" was written, so the
  // page has seen it before the failure.
  std::mutex lock;
  std::condition_variable changed;
  bool first_written = false;
  int decoder_checks = 0;
  std::vector<std::string> reported;
  ExtractHooks hooks;
  hooks.decode_threads = 1;
  const std::thread::id walker = std::this_thread::get_id();
  hooks.should_stop = [&] {
    if (std::this_thread::get_id() == walker) return false;
    std::unique_lock<std::mutex> guard(lock);
    if (++decoder_checks == 2) {
      changed.wait_for(guard, std::chrono::seconds(30), [&] { return first_written; });
    }
    return false;
  };
  hooks.on_file = [&](const CatalogFile& file, const std::wstring&, bool written) {
    std::lock_guard<std::mutex> guard(lock);
    reported.push_back(WideToUtf8(file.name) + (written ? " 1" : " 0"));
    if (file.name == L"first") first_written = true;
    changed.notify_all();
    return false;
  };
  ExtractOutcome outcome = Extract(package, work, dest, hooks);
  EXPECT_EQ(outcome.status, ExtractStatus::kDecodeFailed);
  EXPECT_FALSE(outcome.error.empty());
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front(), "first 1");
  EXPECT_TRUE(outcome.created.empty());
  EXPECT_FALSE(fs::exists(dest / "d"));
  EXPECT_FALSE(fs::exists(dest / "big"));
  EXPECT_FALSE(fs::exists(dest / "tail"));
  EXPECT_EQ(ReadBytes(dest / "mine.txt"), "mine");
  EXPECT_FALSE(fs::exists(work.path() / "extract.tmp"));
}

TEST(PackFolder, UnreadableSourceAndNamesThatCannotStandInACatalog) {
  ScratchDir work;
  PackOutcome missing = PackFolder(Wide(work.path() / "nope"), Wide(work.path() / "c.xml"),
                                   Wide(work.path() / "d.bin"), Wide(work.path() / "t.tmp"));
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("cannot list"), std::string::npos);
#ifndef _WIN32
  WriteBytes(work.path() / "src" / "back\\slash", "x");
  PackOutcome slash = PackFolder(Wide(work.path() / "src"), Wide(work.path() / "c.xml"),
                                 Wide(work.path() / "d.bin"), Wide(work.path() / "t.tmp"));
  EXPECT_FALSE(slash.ok);
  EXPECT_NE(slash.error.find("backslash"), std::string::npos);
#endif
}

// An abandoned extraction is undone exactly: what it created goes, what was
// there before (a file of the user's in a folder the package also uses, a
// parent that existed, a file the package overwrote) stays.
TEST(PackageRoundTrip, RemovingWhatAnExtractionCreatedSparesWhatWasThere) {
  ScratchDir work;
  const fs::path src = work.path() / "src";
  WriteBytes(src / "a.txt", "alpha");
  WriteBytes(src / "shared" / "b.txt", "beta");
  WriteBytes(src / "shared" / "over.txt", "new");
  WriteBytes(src / "fresh" / "deep" / "c.txt", "gamma");
  Package package = Pack(work, src);

  const fs::path parent = work.path() / "user";
  WriteBytes(parent / "shared" / "mine.txt", "the user's");
  WriteBytes(parent / "shared" / "over.txt", "old");
  const fs::path dest_in_existing = parent;                       // existed
  const fs::path dest_new = work.path() / "new1" / "new2" / "ZEM";  // three new levels

  ExtractOutcome in_existing = Extract(package, work, dest_in_existing);
  ASSERT_EQ(in_existing.status, ExtractStatus::kDone);
  EXPECT_EQ(RemoveCreatedPaths(in_existing.created), 0u);
  EXPECT_EQ(Snapshot(parent), (std::map<std::wstring, std::string>{
                                  {L"shared", "<dir>"},
                                  {Wide(fs::path("shared") / "mine.txt"), "the user's"},
                                  {Wide(fs::path("shared") / "over.txt"), "new"},
                              }));

  ExtractOutcome in_new = Extract(package, work, dest_new);
  ASSERT_EQ(in_new.status, ExtractStatus::kDone);
  ASSERT_FALSE(in_new.created.empty());
  EXPECT_TRUE(in_new.created.front().is_folder);
  EXPECT_EQ(fs::path(in_new.created.front().path), work.path() / "new1");
  EXPECT_EQ(RemoveCreatedPaths(in_new.created), 0u);
  EXPECT_FALSE(fs::exists(work.path() / "new1"));
  EXPECT_TRUE(fs::exists(work.path() / "src" / "a.txt"));
}

// A stop in the middle leaves a partial list that still undoes everything
// written so far.
TEST(PackageRoundTrip, RemovingAfterAStopUndoesThePartialExtraction) {
  ScratchDir work;
  const fs::path src = work.path() / "src";
  for (int i = 0; i < 6; ++i) WriteBytes(src / ("d" + std::to_string(i)) / "f.txt", "x");
  Package package = Pack(work, src);
  const fs::path dest = work.path() / "dest";
  int files = 0;
  ExtractHooks hooks;
  hooks.should_stop = [&] { return files >= 3; };
  hooks.on_file = [&](const CatalogFile&, const std::wstring&, bool) {
    ++files;
    return false;
  };
  ExtractOutcome outcome = Extract(package, work, dest, hooks);
  ASSERT_EQ(outcome.status, ExtractStatus::kStopped);
  ASSERT_TRUE(fs::exists(dest));
  EXPECT_EQ(RemoveCreatedPaths(outcome.created), 0u);
  EXPECT_FALSE(fs::exists(dest));
}

}  // namespace
}  // namespace zem::package
