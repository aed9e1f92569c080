// The chunked LZMA data stream of a package.
//
// Stream = chunks back to back, nothing before, between or after them:
//   chunk = N (uint32 LE) + block of N bytes
//   block = filter (1 byte: 1 = x86 BCJ applied, 0 = none)
//         + LZMA properties byte + dictionary size (uint32 LE)
//         + uncompressed size U (uint64 LE)
//         + raw LZMA data without end marker
// Every chunk but the last decodes to exactly kChunkSize bytes; an empty
// package is a stream of zero bytes. Chunks are independent, so both
// directions work on several chunks at once without changing the format.
//
// All functions are safe to call from any thread; calls share no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/codec_resources.h"

namespace zem::package {

inline constexpr uint32_t kChunkSize = 50000000;
inline constexpr size_t kBlockHeaderSize = 14;
inline constexpr uint8_t kLzmaPropertiesByte = 0x5D;  // lc 3, lp 0, pb 2
inline constexpr uint32_t kLzmaDictionarySize = 1u << 25;
// What a 32-bit process plans for at most: one compression of a full slice
// at a time (about 370 MB), well inside its address space.
inline constexpr uint64_t kMaxEncodeMemoryBudget32 = 512ull << 20;

struct ChunkInfo {
  size_t block_offset = 0;     // offset of the block (after its length field) in the stream
  uint32_t block_size = 0;     // N
  uint8_t filter = 0;          // 0 or 1
  uint32_t uncompressed = 0;   // U
  uint64_t output_offset = 0;  // where the chunk's bytes start in the contents
};

// Reads the framing of every chunk without decoding anything. False, with
// |error| saying what and where, when the framing is corrupt: a length field
// cut short, N of 0, N past the end, N below the header size, U of 0 or of
// 4 GiB or more, a filter byte above 1. The contents have no limit of their
// own: offsets and the total are 64-bit (a sum past 2^64 - 1 is corrupt).
[[nodiscard]] bool ReadChunkTable(const uint8_t* stream, size_t size, std::vector<ChunkInfo>* chunks,
                    std::string* error);

// Decodes one block. |sink| receives the decoded bytes in order, in pieces,
// with their offset inside the chunk; it returns false to abandon the block.
// Fails on a decoding error, on output that is not exactly U bytes, or when
// the block's bytes are not consumed exactly, or when |resources| refuses
// its buffer.
[[nodiscard]] bool DecodeBlock(const uint8_t* block, size_t size,
                 const std::function<bool(const uint8_t* data, size_t size, uint64_t offset)>& sink,
                 std::string* error, CodecResources& resources = SystemCodecResources());

struct DecodeOptions {
  // Checked between chunks; returning true fails the decode.
  std::function<bool()> should_stop;
  // Chunks decoded at once; 0 means one per processor.
  unsigned threads = 0;
  // Buffers and threads; null means SystemCodecResources().
  CodecResources* resources = nullptr;
};

// Decodes a whole stream held in memory into |out_path| (created or
// truncated; others may read it meanwhile). See StreamDecoder
// (package/stream_decoder.h) for reading the contents while they decode. On success |*total| is the
// decoded length. On failure |*total| is 0, the output file is closed and
// whatever was written stays on disk for the caller to delete.
[[nodiscard]] bool DecodeStreamToFile(const uint8_t* stream, size_t size, const std::wstring& out_path,
                        uint64_t* total, const DecodeOptions& options = {},
                        std::string* error = nullptr);

// Encodes one slice (1 .. kChunkSize bytes) into a complete block, with or
// without the x86 filter.
[[nodiscard]] bool EncodeBlock(const uint8_t* data, size_t size, bool x86_filter, std::vector<uint8_t>* block,
                 std::string* error, CodecResources& resources = SystemCodecResources());

// Encodes a slice both ways at once (one pass on a thread of its own, or
// one after the other when no thread can be had) and keeps the smaller
// block; on a tie the unfiltered one.
[[nodiscard]] bool EncodeBlockBestFilter(const uint8_t* data, size_t size, std::vector<uint8_t>* block,
                           std::string* error, CodecResources& resources = SystemCodecResources());

// Memory one compression of a slice of |slice_size| bytes takes (the
// encoder with its match finder, and its I/O pieces).
uint64_t EncoderMemoryUsage(size_t slice_size);

// The width of this process's addresses, for the rules below that differ
// between the 32-bit and the 64-bit build; a parameter, so each build's
// rule is tested on any machine.
inline constexpr unsigned kProcessAddressBits = sizeof(void*) * 8;

// What the encoders plan for when nothing else is said, as xz does for its
// threads: a quarter of |physical_memory|, never less than one compression
// of a full slice; in a 32-bit process at most kMaxEncodeMemoryBudget32
// (or one compression, when that is more). Without |physical_memory| (0),
// one compression of a full slice.
uint64_t DefaultEncodeMemoryBudget(uint64_t physical_memory, unsigned address_bits = kProcessAddressBits);
// The same for this machine.
uint64_t DefaultEncodeMemoryBudget();

// How EncodeFileToStream goes about its slices. Every schedule encodes:
// a budget too small for anything still gets one compression at a time.
struct EncodeSchedule {
  enum class Mode {
    // |slices| >= 1 slices read into memory at a time, their compressions
    // (one per slice, two for a slice tried both ways) run on |compressions|
    // threads.
    kSlicesInMemory,
    // Every compression runs alone, streamed from the input file into the
    // output file (|slices| and |compressions| are 1): the budget does not
    // hold a slice in memory.
    kStreamed,
  };
  Mode mode = Mode::kStreamed;
  unsigned slices = 1;
  unsigned compressions = 1;
};

// The schedule for slices of |slice_size| bytes with |threads| (0: one per
// processor) and |memory_budget| bytes (0: the default), in a process with
// |address_bits|-bit addresses. A slice in memory takes its bytes and room
// for two blocks; each compression running, an encoder. As many slices as
// there are threads and the budget holds with one compression each; more
// compressions, up to two a slice, where threads and budget allow. A 32-bit
// process takes one slice at a time, and only when both of its compressions
// fit beside it.
EncodeSchedule PlanSliceEncoding(uint64_t slice_size, unsigned threads, uint64_t memory_budget,
                                 unsigned address_bits = kProcessAddressBits);

struct EncodeOptions {
  // Checked between slices and between the two compressions of a slice
  // tried both ways; returning true fails the encode.
  std::function<bool()> should_stop;
  // Called after each chunk is written with the input bytes done so far.
  std::function<void(uint64_t done, uint64_t total)> progress;
  // Threads used at most; 0 means one per processor.
  unsigned threads = 0;
  // Bytes the encoders may plan for; 0 means DefaultEncodeMemoryBudget().
  // At least one compression always runs, whatever the budget.
  uint64_t memory_budget = 0;
  // Buffers and threads; null means SystemCodecResources().
  CodecResources* resources = nullptr;
  // Encode every slice both ways and keep the smaller block, instead of
  // taking the way its x86 call census calls for (package/filter_choice.h)
  // and trying both only where the census cannot tell.
  bool exact_filter_choice = false;
};

// Encodes |in_path| into a stream at |out_path| (created or truncated).
// An input of any length (64-bit) is taken, one slice at a time; an empty
// input gives an empty stream. On failure the partial output stays on disk. The output is the
// same whatever the threads and the budget. Never throws: running out of
// memory or threads fails the encode or makes it use fewer threads.
[[nodiscard]] bool EncodeFileToStream(const std::wstring& in_path, const std::wstring& out_path,
                        const EncodeOptions& options = {}, std::string* error = nullptr);

}  // namespace zem::package
