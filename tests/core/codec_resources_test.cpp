// The codec, the packer and the extractor when threads or memory run out:
// fewer threads still give the same result; a buffer that cannot be had
// ends the operation with a failure (never an exception), and an
// extraction that fails leaves nothing of its own behind.
#include "package/codec_resources.h"

#include <gtest/gtest.h>

#include <map>

#include "package/chunked_lzma_stream.h"
#include "package/folder_packer.h"
#include "package/package_extractor.h"
#include "test_util.h"

namespace zem::package {
namespace {

using zem::testing::ReadBytes;
using zem::testing::ScratchDir;
using zem::testing::Wide;
using zem::testing::WriteBytes;
using test_seams::ScopedResourceFaults;
namespace fs = std::filesystem;

// A small tree that packs into one chunk.
void MakeTree(const fs::path& root) {
  WriteBytes(root / "bin" / "app.exe", zem::testing::PatternBytes(200000, 1));
  WriteBytes(root / "bin" / "lib.dll", zem::testing::PatternBytes(90000, 2));
  WriteBytes(root / "readme.txt", "hello");
}

struct Packed {
  bool ok = false;
  std::string error;
  std::string catalog;
  std::string data;
};

Packed PackTree(const ScratchDir& work, const fs::path& source, unsigned threads = 4) {
  PackHooks hooks;
  hooks.threads = threads;
  PackOutcome outcome = PackFolder(Wide(source), Wide(work.path() / "catalog.xml"),
                                   Wide(work.path() / "data.bin"), Wide(work.path() / "pack.tmp"),
                                   hooks);
  Packed packed;
  packed.ok = outcome.ok;
  packed.error = outcome.error;
  if (outcome.ok) {
    packed.catalog = ReadBytes(work.path() / "catalog.xml");
    packed.data = ReadBytes(work.path() / "data.bin");
  }
  return packed;
}

ExtractOutcome ExtractTo(const Packed& packed, const ScratchDir& work, const fs::path& dest,
                         unsigned threads = 4) {
  ExtractHooks hooks;
  hooks.decode_threads = threads;
  return ExtractPackage(packed.catalog, reinterpret_cast<const uint8_t*>(packed.data.data()),
                        packed.data.size(), Wide(dest), Wide(work.path() / "extract.tmp"), hooks);
}

TEST(CodecResources, FewerThreadsGiveTheSameResult) {
  ScratchDir work;
  MakeTree(work.path() / "src");
  const Packed reference = PackTree(work, work.path() / "src");
  ASSERT_TRUE(reference.ok) << reference.error;
  for (int allowed : {0, 1, 2}) {
    ScopedResourceFaults faults(allowed, -1);
    const Packed packed = PackTree(work, work.path() / "src");
    ASSERT_TRUE(packed.ok) << allowed << ": " << packed.error;
    EXPECT_TRUE(packed.data == reference.data) << allowed;
    const fs::path dest = work.path() / ("out" + std::to_string(allowed));
    ExtractOutcome outcome = ExtractTo(packed, work, dest);
    ASSERT_EQ(outcome.status, ExtractStatus::kDone) << allowed << ": " << outcome.error;
    EXPECT_EQ(ReadBytes(dest / "bin" / "app.exe"), ReadBytes(work.path() / "src" / "bin" / "app.exe"));
  }
}

// Every point at which a buffer can be refused, one after the other.
TEST(CodecResources, ARefusedBufferFailsCleanlyWherever) {
  ScratchDir work;
  MakeTree(work.path() / "src");
  const Packed reference = PackTree(work, work.path() / "src");
  ASSERT_TRUE(reference.ok) << reference.error;
  int pack_failures = 0, extract_failures = 0;
  for (int allowed = 0; allowed < 12; ++allowed) {
    ScopedResourceFaults faults(-1, allowed);
    const Packed packed = PackTree(work, work.path() / "src");
    if (packed.ok) {
      EXPECT_TRUE(packed.data == reference.data) << allowed;
    } else {
      ++pack_failures;
      EXPECT_FALSE(packed.error.empty()) << allowed;
    }
    EXPECT_FALSE(fs::exists(work.path() / "pack.tmp")) << allowed;

    // A user's file in the destination stays whatever happens.
    const fs::path dest = work.path() / ("x" + std::to_string(allowed));
    WriteBytes(dest / "mine.txt", "mine");
    ExtractOutcome outcome = ExtractTo(reference, work, dest);
    if (outcome.status == ExtractStatus::kDone) {
      // A file whose buffer was refused counts as not written.
      EXPECT_EQ(outcome.files_written + outcome.files_failed, 3u) << allowed;
      if (outcome.files_failed == 0) {
        EXPECT_EQ(ReadBytes(dest / "readme.txt"), "hello") << allowed;
      }
    } else {
      ++extract_failures;
      EXPECT_EQ(outcome.status, ExtractStatus::kDecodeFailed) << allowed;
      EXPECT_FALSE(fs::exists(dest / "bin")) << allowed;
      EXPECT_FALSE(fs::exists(dest / "readme.txt")) << allowed;
      EXPECT_FALSE(fs::exists(work.path() / "extract.tmp")) << allowed;
    }
    EXPECT_EQ(ReadBytes(dest / "mine.txt"), "mine") << allowed;
  }
  EXPECT_GT(pack_failures, 0);
  EXPECT_GT(extract_failures, 0);

  ScopedResourceFaults none(-1, 0);
  WriteBytes(work.path() / "in.bin", "some bytes");
  std::string error;
  EXPECT_FALSE(EncodeFileToStream(Wide(work.path() / "in.bin"), Wide(work.path() / "s.bin"), {}, &error));
  EXPECT_EQ(error, "out of memory");
  uint32_t total = 5;
  EXPECT_FALSE(DecodeStreamToFile(reinterpret_cast<const uint8_t*>(reference.data.data()),
                                  reference.data.size(), Wide(work.path() / "d.bin"), &total));
  EXPECT_EQ(total, 0u);
}

}  // namespace
}  // namespace zem::package
