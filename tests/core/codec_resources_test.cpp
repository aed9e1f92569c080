// The codec, the packer and the extractor when threads or memory run out:
// fewer threads still give the same result; a buffer that cannot be had
// ends the operation with a failure (never an exception), and an
// extraction that fails leaves nothing of its own behind.
#include "package/codec_resources.h"

#include <gtest/gtest.h>

#include <atomic>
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
namespace fs = std::filesystem;

// The system's buffers and threads, rationed: the first |threads_allowed|
// thread starts and the first |buffers_allowed| buffer requests succeed and
// every later one is refused (-1: never refuse that kind). Counted across
// all threads.
class RationedResources final : public CodecResources {
 public:
  RationedResources(int threads_allowed, int buffers_allowed)
      : threads_left_(threads_allowed), buffers_left_(buffers_allowed) {}

  std::unique_ptr<uint8_t[]> AllocateBuffer(size_t size) override {
    ++buffer_requests;
    if (!Take(buffers_left_)) return nullptr;
    return SystemCodecResources().AllocateBuffer(size);
  }
  bool StartThread(std::thread* thread, std::function<void()> body) override {
    ++thread_requests;
    if (!Take(threads_left_)) return false;
    return SystemCodecResources().StartThread(thread, std::move(body));
  }

  std::atomic<int> buffer_requests{0};
  std::atomic<int> thread_requests{0};

 private:
  // Takes one success from |left|; false when none is left.
  static bool Take(std::atomic<int>& left) {
    int now = left.load();
    for (;;) {
      if (now < 0) return true;
      if (now == 0) return false;
      if (left.compare_exchange_weak(now, now - 1)) return true;
    }
  }

  std::atomic<int> threads_left_;
  std::atomic<int> buffers_left_;
};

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

Packed PackTree(const ScratchDir& work, const fs::path& source,
                CodecResources* resources = nullptr, unsigned threads = 4) {
  PackHooks hooks;
  hooks.threads = threads;
  hooks.resources = resources;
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
                         CodecResources* resources = nullptr, unsigned threads = 4) {
  ExtractHooks hooks;
  hooks.decode_threads = threads;
  hooks.resources = resources;
  return ExtractPackage(packed.catalog, reinterpret_cast<const uint8_t*>(packed.data.data()),
                        packed.data.size(), Wide(dest), Wide(work.path() / "extract.tmp"), hooks);
}

TEST(CodecResources, FewerThreadsGiveTheSameResult) {
  ScratchDir work;
  MakeTree(work.path() / "src");
  const Packed reference = PackTree(work, work.path() / "src");
  ASSERT_TRUE(reference.ok) << reference.error;
  for (int allowed : {0, 1, 2}) {
    RationedResources packing(allowed, -1);
    const Packed packed = PackTree(work, work.path() / "src", &packing);
    ASSERT_TRUE(packed.ok) << allowed << ": " << packed.error;
    EXPECT_GT(packing.thread_requests.load(), 0) << allowed;
    EXPECT_TRUE(packed.data == reference.data) << allowed;
    const fs::path dest = work.path() / ("out" + std::to_string(allowed));
    RationedResources extracting(allowed, -1);
    ExtractOutcome outcome = ExtractTo(packed, work, dest, &extracting);
    ASSERT_EQ(outcome.status, ExtractStatus::kDone) << allowed << ": " << outcome.error;
    EXPECT_GT(extracting.thread_requests.load(), 0) << allowed;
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
    RationedResources packing(-1, allowed);
    const Packed packed = PackTree(work, work.path() / "src", &packing);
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
    RationedResources extracting(-1, allowed);
    ExtractOutcome outcome = ExtractTo(reference, work, dest, &extracting);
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

}

// Every entry point of the codec takes the resources it is given and fails
// cleanly when they refuse every buffer; the same calls without them work.
TEST(CodecResources, EveryCodecEntryPointUsesTheResourcesItIsGiven) {
  ScratchDir work;
  const std::string text = zem::testing::PatternBytes(70000, 3);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  WriteBytes(work.path() / "in.bin", text);
  std::vector<uint8_t> block;
  std::string error;
  ASSERT_TRUE(EncodeBlock(bytes, text.size(), false, &block, &error)) << error;
  const auto decode_sink = [](const uint8_t*, size_t, uint64_t) { return true; };

  RationedResources none(-1, 0);
  std::vector<uint8_t> refused_block;
  error.clear();
  EXPECT_FALSE(EncodeBlock(bytes, text.size(), true, &refused_block, &error, none));
  EXPECT_EQ(error, "out of memory");
  EXPECT_TRUE(refused_block.empty());
  error.clear();
  EXPECT_FALSE(EncodeBlockBestFilter(bytes, text.size(), &refused_block, &error, none));
  EXPECT_EQ(error, "out of memory");
  EXPECT_TRUE(refused_block.empty());
  error.clear();
  EXPECT_FALSE(DecodeBlock(block.data(), block.size(), decode_sink, &error, none));
  EXPECT_EQ(error, "out of memory");
  std::string system_error;
  EXPECT_TRUE(DecodeBlock(block.data(), block.size(), decode_sink, &system_error)) << system_error;

  EncodeOptions encode;
  encode.resources = &none;
  error.clear();
  EXPECT_FALSE(EncodeFileToStream(Wide(work.path() / "in.bin"), Wide(work.path() / "s.bin"), encode, &error));
  EXPECT_EQ(error, "out of memory");
  ASSERT_TRUE(EncodeFileToStream(Wide(work.path() / "in.bin"), Wide(work.path() / "s.bin"), {}, &error))
      << error;
  const std::string stream = ReadBytes(work.path() / "s.bin");

  DecodeOptions decode;
  decode.resources = &none;
  uint64_t total = 5;
  EXPECT_FALSE(DecodeStreamToFile(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                                  Wide(work.path() / "d.bin"), &total, decode));
  EXPECT_EQ(total, 0u);
  ASSERT_TRUE(DecodeStreamToFile(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                                 Wide(work.path() / "d.bin"), &total));
  EXPECT_EQ(total, text.size());
  EXPECT_EQ(ReadBytes(work.path() / "d.bin"), text);
}

// With no thread to be had, the decoder decodes on the caller's thread and
// the best-filter encode runs its passes one after the other.
TEST(CodecResources, NoThreadsAtAllStillEncodeAndDecode) {
  const std::string text = zem::testing::PatternBytes(70000, 4);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  RationedResources no_threads(0, -1);
  std::vector<uint8_t> block;
  std::vector<uint8_t> reference;
  std::string error;
  ASSERT_TRUE(EncodeBlockBestFilter(bytes, text.size(), &block, &error, no_threads)) << error;
  ASSERT_TRUE(EncodeBlockBestFilter(bytes, text.size(), &reference, &error)) << error;
  EXPECT_EQ(block, reference);
  EXPECT_EQ(no_threads.thread_requests.load(), 1);

  ScratchDir work;
  WriteBytes(work.path() / "in.bin", text);
  ASSERT_TRUE(EncodeFileToStream(Wide(work.path() / "in.bin"), Wide(work.path() / "s.bin"), {}, &error));
  const std::string stream = ReadBytes(work.path() / "s.bin");
  DecodeOptions decode;
  decode.resources = &no_threads;
  decode.threads = 4;
  uint64_t total = 0;
  ASSERT_TRUE(DecodeStreamToFile(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                                 Wide(work.path() / "d.bin"), &total, decode, &error))
      << error;
  EXPECT_EQ(ReadBytes(work.path() / "d.bin"), text);
  EXPECT_EQ(no_threads.thread_requests.load(), 2);
}

}  // namespace
}  // namespace zem::package
