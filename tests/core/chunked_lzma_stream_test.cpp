#include "package/chunked_lzma_stream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/file.h"
#include "package/stream_decoder.h"
#include "test_util.h"

namespace zem::package {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::Wide;
using testing::CallHeavyCode;
using testing::WriteBytes;

std::string Encode(const std::string& contents, const ScratchDir& dir) {
  WriteBytes(dir.path() / "in.bin", contents);
  std::string error;
  EXPECT_TRUE(EncodeFileToStream(Wide(dir.path() / "in.bin"), Wide(dir.path() / "stream.bin"), {},
                                 &error))
      << error;
  return ReadBytes(dir.path() / "stream.bin");
}

bool Decode(const std::string& stream, const ScratchDir& dir, uint64_t* total,
            std::string* error = nullptr, const DecodeOptions& options = {}) {
  return DecodeStreamToFile(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                            Wide(dir.path() / "out.bin"), total, options, error);
}

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

TEST(ChunkedLzmaStream, RoundTripWritesTheStatedHeader) {
  ScratchDir dir;
  const std::string contents = testing::PatternBytes(300000, 1);
  std::string stream = Encode(contents, dir);
  ASSERT_GE(stream.size(), 4 + kBlockHeaderSize);
  EXPECT_EQ(Le32(stream, 0), stream.size() - 4);  // one chunk
  EXPECT_EQ(static_cast<uint8_t>(stream[5]), 0x5D);
  EXPECT_EQ(Le32(stream, 6), 0x02000000u);
  EXPECT_EQ(Le32(stream, 10), contents.size());
  EXPECT_EQ(Le32(stream, 14), 0u);
  uint64_t total = 0;
  ASSERT_TRUE(Decode(stream, dir, &total));
  EXPECT_EQ(total, contents.size());
  EXPECT_EQ(ReadBytes(dir.path() / "out.bin"), contents);
}

TEST(ChunkedLzmaStream, FilterChoiceFollowsTheSmallerBlock) {
  const std::string code = CallHeavyCode(200000);
  const std::string text = testing::PatternBytes(200000, 3);
  std::vector<uint8_t> block;
  std::string error;
  ASSERT_TRUE(EncodeBlockBestFilter(reinterpret_cast<const uint8_t*>(code.data()), code.size(),
                                    &block, &error));
  EXPECT_EQ(block[0], 1) << "code compresses better filtered";
  std::vector<uint8_t> plain, filtered;
  ASSERT_TRUE(EncodeBlock(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false, &plain, &error));
  ASSERT_TRUE(EncodeBlock(reinterpret_cast<const uint8_t*>(text.data()), text.size(), true, &filtered, &error));
  ASSERT_TRUE(EncodeBlockBestFilter(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &block, &error));
  EXPECT_EQ(block[0], filtered.size() < plain.size() ? 1 : 0);
  EXPECT_EQ(block.size(), std::min(filtered.size(), plain.size()));

  // Both kinds of block decode back to the input.
  for (const auto* b : {&plain, &filtered}) {
    std::string out;
    ASSERT_TRUE(DecodeBlock(b->data(), b->size(),
                            [&](const uint8_t* d, size_t n, uint64_t offset) {
                              EXPECT_EQ(offset, out.size());
                              out.append(reinterpret_cast<const char*>(d), n);
                              return true;
                            },
                            &error))
        << error;
    EXPECT_EQ(out, text);
  }
}

// Full slices fit a small machine's budget only one compression at a time;
// with more memory, as many slices as there are threads, each with its
// compression, and a second compression for a slice tried both ways where
// threads and memory allow; a 32-bit process takes one slice, and only with
// both of its compressions beside it. Each build's rule, on any machine.
TEST(ChunkedLzmaStream, SlicesAtOnceFollowTheMemoryBudget) {
  using Mode = EncodeSchedule::Mode;
  const uint64_t big = 8ull << 30;
  const uint64_t small = 384ull << 20;
  struct Case {
    unsigned bits;
    uint64_t slice;
    unsigned threads;
    uint64_t budget;
    Mode mode;
    unsigned slices;
    unsigned compressions;
  } cases[] = {
      {64, kChunkSize, 2, small, Mode::kStreamed, 1, 1},
      {64, kChunkSize, 16, small, Mode::kStreamed, 1, 1},
      {64, kChunkSize, 2, 1, Mode::kStreamed, 1, 1},  // a budget below anything still encodes
      {64, kChunkSize, 2, big, Mode::kSlicesInMemory, 2, 2},
      {64, kChunkSize, 8, big, Mode::kSlicesInMemory, 8, 8},
      {64, kChunkSize, 1, big, Mode::kSlicesInMemory, 1, 1},
      {64, kChunkSize, 2, 2 * EncoderMemoryUsage(kChunkSize), Mode::kSlicesInMemory, 1, 1},
      {64, 5304026, 2, small, Mode::kSlicesInMemory, 2, 2},  // the setup module's size
      {64, 5304026, 8, small, Mode::kSlicesInMemory, 4, 4},
      {64, 0, 2, 1, Mode::kSlicesInMemory, 1, 1},
      {32, kChunkSize, 2, small, Mode::kStreamed, 1, 1},
      {32, kChunkSize, 2, 1, Mode::kStreamed, 1, 1},
      {32, kChunkSize, 2, kMaxEncodeMemoryBudget32, Mode::kStreamed, 1, 1},  // the 32-bit cap
      {32, kChunkSize, 8, big, Mode::kSlicesInMemory, 1, 2},
      {32, kChunkSize, 1, big, Mode::kSlicesInMemory, 1, 1},
      {32, 5304026, 8, small, Mode::kSlicesInMemory, 1, 2},
  };
  for (const Case& c : cases) {
    const EncodeSchedule schedule = PlanSliceEncoding(c.slice, c.threads, c.budget, c.bits);
    const std::string what = std::to_string(c.bits) + "-bit, " + std::to_string(c.slice) + " bytes, " +
                             std::to_string(c.threads) + " threads, budget " + std::to_string(c.budget);
    EXPECT_EQ(schedule.mode, c.mode) << what;
    EXPECT_EQ(schedule.slices, c.slices) << what;
    EXPECT_EQ(schedule.compressions, c.compressions) << what;
  }
  EXPECT_GT(EncoderMemoryUsage(kChunkSize), 300ull << 20);
  EXPECT_LT(EncoderMemoryUsage(kChunkSize), small);
  EXPECT_LT(EncoderMemoryUsage(kChunkSize), kMaxEncodeMemoryBudget32);
}

// The default follows the machine as xz's does: a quarter of its memory,
// never less than one full compression, and within a 32-bit process's
// address space, where a full slice is then streamed.
TEST(ChunkedLzmaStream, TheDefaultBudgetIsAQuarterOfTheMachine) {
  using Mode = EncodeSchedule::Mode;
  const uint64_t one = EncoderMemoryUsage(kChunkSize);
  struct Case {
    unsigned bits;
    uint64_t physical;
    uint64_t budget;
  } cases[] = {
      {64, 0, one},          {64, 1ull << 30, one},  // a quarter would not hold one
      {64, 24ull << 30, 6ull << 30}, {64, 64ull << 30, 16ull << 30},
      {32, 0, one},          {32, 1ull << 30, one},
      {32, 24ull << 30, kMaxEncodeMemoryBudget32}, {32, 64ull << 30, kMaxEncodeMemoryBudget32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultEncodeMemoryBudget(c.physical, c.bits), c.budget) << c.bits << "-bit, " << c.physical;
  }
  // 2 cores and 24 GB: two full slices at once in the 64-bit build, one
  // compression each, streamed in the 32-bit one; 32 cores and 24 GB: as
  // many slices as the quarter holds.
  const EncodeSchedule wide = PlanSliceEncoding(kChunkSize, 2, DefaultEncodeMemoryBudget(24ull << 30, 64), 64);
  EXPECT_EQ(wide.mode, Mode::kSlicesInMemory);
  EXPECT_EQ(wide.slices, 2u);
  EXPECT_EQ(wide.compressions, 2u);
  EXPECT_GE(PlanSliceEncoding(kChunkSize, 32, DefaultEncodeMemoryBudget(24ull << 30, 64), 64).slices, 4u);
  const EncodeSchedule narrow = PlanSliceEncoding(kChunkSize, 2, DefaultEncodeMemoryBudget(24ull << 30, 32), 32);
  EXPECT_EQ(narrow.mode, Mode::kStreamed);
  EXPECT_EQ(narrow.slices, 1u);
  EXPECT_GE(DefaultEncodeMemoryBudget(), one);  // this machine's
}

// One compression at a time (streamed through the files) and several at
// once (in memory) write the same stream, with the filter as the census
// calls for or with both ways tried: the same filter wins, a winning second
// pass is moved into place, and nothing is left behind the last block.
TEST(ChunkedLzmaStream, EveryEncodingPlanWritesTheSameStream) {
  ScratchDir dir;
  const std::string code = CallHeavyCode(300000);
  const std::string text = testing::PatternBytes(300000, 5);
  for (bool exact : {false, true}) {
    for (const std::string& contents : {code, text, text + code, code + text}) {
      WriteBytes(dir.path() / "in.bin", contents);
      std::string streams[2];
      const uint64_t budgets[2] = {1, 8ull << 30};
      for (int i = 0; i < 2; ++i) {
        EncodeOptions options;
        options.memory_budget = budgets[i];
        options.threads = 4;
        options.exact_filter_choice = exact;
        std::string error;
        const fs::path out = dir.path() / ("s" + std::to_string(i) + ".bin");
        ASSERT_TRUE(EncodeFileToStream(Wide(dir.path() / "in.bin"), Wide(out), options, &error)) << error;
        streams[i] = ReadBytes(out);
      }
      EXPECT_TRUE(streams[0] == streams[1]) << exact << ": " << streams[0].size() << " vs " << streams[1].size();
      uint64_t total = 0;
      ASSERT_TRUE(Decode(streams[0], dir, &total));
      EXPECT_TRUE(ReadBytes(dir.path() / "out.bin") == contents);
    }
  }
  // Code keeps the filter, text does not, whether tried both ways (the
  // filtered pass goes first, so both ways of winning were taken) or as the
  // census says.
  for (bool exact : {false, true}) {
    EncodeOptions one_at_a_time;
    one_at_a_time.memory_budget = 1;
    one_at_a_time.exact_filter_choice = exact;
    WriteBytes(dir.path() / "in.bin", code);
    ASSERT_TRUE(EncodeFileToStream(Wide(dir.path() / "in.bin"), Wide(dir.path() / "c.bin"), one_at_a_time));
    EXPECT_EQ(ReadBytes(dir.path() / "c.bin")[4], 1) << exact;
    WriteBytes(dir.path() / "in.bin", text);
    ASSERT_TRUE(EncodeFileToStream(Wide(dir.path() / "in.bin"), Wide(dir.path() / "t.bin"), one_at_a_time));
    EXPECT_EQ(ReadBytes(dir.path() / "t.bin")[4], 0) << exact;
  }
}

TEST(ChunkedLzmaStream, ChunkBoundaries) {
  ScratchDir dir;
  struct Case {
    size_t size;
    std::vector<uint32_t> chunks;
  } cases[] = {{0, {}}, {1, {1}}, {kChunkSize, {kChunkSize}}, {kChunkSize + 1ull, {kChunkSize, 1}}};
  for (const Case& c : cases) {
    std::string contents(c.size, 'z');
    for (size_t i = 0; i < c.size; i += 4099) contents[i] = static_cast<char>(i * 31);
    std::string stream = Encode(contents, dir);
    std::vector<ChunkInfo> chunks;
    std::string error;
    ASSERT_TRUE(ReadChunkTable(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), &chunks, &error));
    std::vector<uint32_t> sizes;
    for (const auto& chunk : chunks) sizes.push_back(chunk.uncompressed);
    EXPECT_EQ(sizes, c.chunks) << c.size;
    uint64_t total = 7;
    ASSERT_TRUE(Decode(stream, dir, &total, &error)) << error;
    EXPECT_EQ(total, c.size);
    EXPECT_TRUE(ReadBytes(dir.path() / "out.bin") == contents) << c.size;
  }
}

// The framing of |sizes.size()| chunks, each a bare block header (no LZMA
// data) stating its uncompressed size: enough for the chunk table, which
// reads nothing else, to place contents of any length.
std::string FramingOnly(const std::vector<uint64_t>& sizes) {
  std::string stream;
  for (uint64_t size : sizes) {
    const uint32_t n = static_cast<uint32_t>(kBlockHeaderSize);
    stream.append(reinterpret_cast<const char*>(&n), 4);
    std::string header(kBlockHeaderSize, '\0');
    header[1] = static_cast<char>(kLzmaPropertiesByte);
    for (int i = 0; i < 8; ++i) header[6 + i] = static_cast<char>(size >> (8 * i));
    stream += header;
  }
  return stream;
}

// Contents past 2^31 and 2^32 bytes: every chunk's offset and the total
// are 64-bit, in the table and in the decoder that writes by them.
TEST(ChunkedLzmaStream, ChunkOffsetsAndTotalsPast32Bits) {
  struct Case {
    size_t full_chunks;  // of kChunkSize bytes
    uint64_t last;       // a last chunk of this size (0: none)
    uint64_t total;
  } cases[] = {
      {42, 47483647, (1ull << 31) - 1},        // 2^31 - 1
      {42, 47483648, 1ull << 31},              // 2^31
      {85, 44967295, (1ull << 32) - 1},        // 2^32 - 1
      {85, 44967296, 1ull << 32},              // 2^32
      {85, 44967297, (1ull << 32) + 1},        // 2^32 + 1
      {200, 0, 10000000000ull},                // 10 GB
      {0, UINT32_MAX, UINT32_MAX},             // the largest chunk the format states
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> sizes(c.full_chunks, kChunkSize);
    if (c.last != 0) sizes.push_back(c.last);
    const std::string stream = FramingOnly(sizes);
    std::vector<ChunkInfo> chunks;
    std::string error;
    ASSERT_TRUE(ReadChunkTable(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), &chunks, &error))
        << c.total << ": " << error;
    ASSERT_EQ(chunks.size(), sizes.size());
    uint64_t offset = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].output_offset, offset) << c.total << " chunk " << i;
      offset += chunks[i].uncompressed;
    }
    EXPECT_EQ(offset, c.total);

    // The decoder states the same total before it decodes anything (these
    // blocks hold no data, so the decode itself then fails).
    testing::ScratchDir dir;
    File out = File::CreateForUpdate(Wide(dir.path() / "out.bin"), File::Share::kRead);
    StreamDecoder decoder;
    DecodeOptions options;
    options.threads = 1;
    ASSERT_TRUE(decoder.Start(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), &out, options, &error))
        << error;
    EXPECT_EQ(decoder.Total(), c.total);
    decoder.Cancel();
    EXPECT_FALSE(decoder.Finish(nullptr));
  }
}

TEST(ChunkedLzmaStream, CorruptStreamsFailWithTotalZeroAndLeaveTheOutput) {
  ScratchDir dir;
  const std::string good = Encode(testing::PatternBytes(100000, 2), dir);
  const std::string two = good + good;  // two valid chunks
  auto with = [&](size_t at, const std::string& bytes) {
    std::string s = two;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  const std::string zero4("\0\0\0\0", 4);
  struct Case {
    const char* what;
    std::string stream;
  } cases[] = {
      {"length field cut short", good + std::string("\x05\x00", 2)},
      {"block length 0", good + zero4},
      {"block past the end", good.substr(0, good.size() - 1)},
      {"last chunk cut short", two.substr(0, two.size() - 10)},
      {"block shorter than its header", std::string("\x05\0\0\0", 4) + std::string(5, '\0')},
      {"uncompressed size 0", with(good.size() + 10, std::string(8, '\0'))},
      {"uncompressed size of 4 GiB", with(good.size() + 10, std::string("\0\0\0\0\1\0\0\0", 8))},
      {"filter byte 2", with(good.size() + 4, "\x02")},
      {"bad properties byte", with(good.size() + 5, "\xFF")},
      {"garbage in the data", with(good.size() + 40, std::string(64, '\x55'))},
      {"uncompressed size one more than the data", with(good.size() + 10, std::string("\xA1\x86\x01", 3))},
  };
  for (const Case& c : cases) {
    uint64_t total = 99;
    std::string error;
    EXPECT_FALSE(Decode(c.stream, dir, &total, &error)) << c.what;
    EXPECT_EQ(total, 0u) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(testing::fs::exists(dir.path() / "out.bin")) << c.what;
  }
}

TEST(ChunkedLzmaStream, UnconsumedBlockBytesFail) {
  ScratchDir dir;
  std::string good = Encode(testing::PatternBytes(5000, 4), dir);
  // Grow the block by two bytes that the decoder never reads.
  std::string longer = good + std::string(2, '\0');
  uint32_t n = Le32(good, 0) + 2;
  std::memcpy(&longer[0], &n, 4);
  uint64_t total = 1;
  std::string error;
  EXPECT_FALSE(Decode(longer, dir, &total, &error));
  EXPECT_NE(error.find("left"), std::string::npos) << error;
}

TEST(ChunkedLzmaStream, UnfilteredBlockDecodesWithoutTheX86Step) {
  ScratchDir dir;
  const std::string code = CallHeavyCode(50000);
  std::vector<uint8_t> block;
  std::string error;
  ASSERT_TRUE(EncodeBlock(reinterpret_cast<const uint8_t*>(code.data()), code.size(), false, &block, &error));
  std::string stream(4, '\0');
  uint32_t n = static_cast<uint32_t>(block.size());
  std::memcpy(&stream[0], &n, 4);
  stream.append(reinterpret_cast<const char*>(block.data()), block.size());
  uint64_t total = 0;
  ASSERT_TRUE(Decode(stream, dir, &total));
  EXPECT_EQ(ReadBytes(dir.path() / "out.bin"), code);
  stream[4] = 1;  // claim the filter: the x86 step now changes the bytes
  ASSERT_TRUE(Decode(stream, dir, &total));
  EXPECT_NE(ReadBytes(dir.path() / "out.bin"), code);
}

TEST(ChunkedLzmaStream, StopBetweenChunksFailsTheDecode) {
  ScratchDir dir;
  std::string one = Encode(testing::PatternBytes(20000, 5), dir);
  std::string stream = one + one + one;
  DecodeOptions options;
  options.threads = 1;
  int checks = 0;
  options.should_stop = [&] { return ++checks > 1; };
  uint64_t total = 5;
  std::string error;
  EXPECT_FALSE(Decode(stream, dir, &total, &error, options));
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(error, "stopped");
}

TEST(ChunkedLzmaStream, EncoderRefusesMissingInputAndUnwritableOutput) {
  ScratchDir dir;
  WriteBytes(dir.path() / "in.bin", "abc");
  std::string error;
  EXPECT_FALSE(EncodeFileToStream(Wide(dir.path() / "nope.bin"), Wide(dir.path() / "s.bin"), {}, &error));
  EXPECT_FALSE(EncodeFileToStream(Wide(dir.path() / "in.bin"), Wide(dir.path() / "no" / "s.bin"), {}, &error));
  uint64_t total = 3;
  EXPECT_FALSE(DecodeStreamToFile(nullptr, 0, Wide(dir.path() / "no" / "out.bin"), &total));
  EXPECT_EQ(total, 0u);
}

}  // namespace
}  // namespace zem::package
