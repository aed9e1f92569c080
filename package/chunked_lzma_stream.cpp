#include "package/chunked_lzma_stream.h"

#include <lzma.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>

#include "base/file.h"
#include "base/system_memory.h"
#include "package/codec_resources.h"
#include "package/filter_choice.h"

namespace zem::package {
namespace {

constexpr size_t kDecodePiece = 1 << 20;

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Read64(const uint8_t* p) {
  return static_cast<uint64_t>(Read32(p)) | static_cast<uint64_t>(Read32(p + 4)) << 32;
}

void Write32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Write64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

unsigned ThreadCount(unsigned requested) {
  if (requested != 0) return requested;
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Owns one liblzma coder.
class LzmaCoder {
 public:
  LzmaCoder() = default;
  ~LzmaCoder() { lzma_end(&stream_); }
  LzmaCoder(const LzmaCoder&) = delete;
  LzmaCoder& operator=(const LzmaCoder&) = delete;
  lzma_stream* get() { return &stream_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

std::string LzmaMessage(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_OPTIONS_ERROR: return "unsupported LZMA properties";
    case LZMA_DATA_ERROR: return "corrupt LZMA data";
    case LZMA_BUF_ERROR: return "LZMA data ends early";
    default: return "LZMA error " + std::to_string(static_cast<int>(ret));
  }
}

}  // namespace

bool ReadChunkTable(const uint8_t* stream, size_t size, std::vector<ChunkInfo>* chunks,
                    std::string* error) {
  chunks->clear();
  size_t pos = 0;
  uint64_t total = 0;
  while (pos < size) {
    const std::string where = "chunk " + std::to_string(chunks->size() + 1) + " at byte " +
                              std::to_string(pos) + ": ";
    if (size - pos < 4) {
      SetError(error, where + "length field cut short");
      return false;
    }
    uint32_t n = Read32(stream + pos);
    pos += 4;
    if (n == 0) {
      SetError(error, where + "block length 0");
      return false;
    }
    if (n > size - pos) {
      SetError(error, where + "block of " + std::to_string(n) + " bytes runs past the end of the stream");
      return false;
    }
    if (n < kBlockHeaderSize) {
      SetError(error, where + "block of " + std::to_string(n) + " bytes is shorter than its header");
      return false;
    }
    const uint8_t* block = stream + pos;
    uint64_t u = Read64(block + 6);
    if (u == 0 || u > UINT32_MAX) {
      SetError(error, where + "uncompressed size " + std::to_string(u) + " out of range");
      return false;
    }
    if (block[0] > 1) {
      SetError(error, where + "unknown filter " + std::to_string(block[0]));
      return false;
    }
    if (u > UINT64_MAX - total) {
      SetError(error, where + "contents exceed 2^64 bytes");
      return false;
    }
    ChunkInfo info;
    info.block_offset = pos;
    info.block_size = n;
    info.filter = block[0];
    info.uncompressed = static_cast<uint32_t>(u);
    info.output_offset = total;
    chunks->push_back(info);
    total += u;
    pos += n;
  }
  return true;
}

bool DecodeBlock(const uint8_t* block, size_t size,
                 const std::function<bool(const uint8_t*, size_t, uint64_t)>& sink,
                 std::string* error, CodecResources& resources) {
  if (size < kBlockHeaderSize) {
    SetError(error, "block shorter than its header");
    return false;
  }
  uint8_t filter = block[0];
  uint64_t u = Read64(block + 6);
  if (filter > 1 || u == 0 || u > UINT32_MAX) {
    SetError(error, "bad block header");
    return false;
  }
  unsigned props = block[1];
  if (props >= 9 * 5 * 5) {
    SetError(error, "bad LZMA properties byte");
    return false;
  }
  lzma_options_lzma options = {};
  options.lc = props % 9;
  props /= 9;
  options.lp = props % 5;
  options.pb = props / 5;
  // The decoder never looks further back than the bytes it has produced, so
  // a dictionary the size of the chunk behaves as the stated one and keeps
  // memory down for small chunks.
  uint64_t dictionary = std::min<uint64_t>(Read32(block + 2), u);
  options.dict_size = static_cast<uint32_t>(std::max<uint64_t>(dictionary, LZMA_DICT_SIZE_MIN));
  options.ext_flags = 0;  // no end marker
  lzma_set_ext_size(options, u);

  lzma_filter filters[3];
  int count = 0;
  if (filter == 1) filters[count++] = {LZMA_FILTER_X86, nullptr};
  filters[count++] = {LZMA_FILTER_LZMA1EXT, &options};
  filters[count] = {LZMA_VLI_UNKNOWN, nullptr};

  LzmaCoder coder;
  lzma_stream* strm = coder.get();
  lzma_ret ret = lzma_raw_decoder(strm, filters);
  if (ret != LZMA_OK) {
    SetError(error, LzmaMessage(ret));
    return false;
  }
  std::unique_ptr<uint8_t[]> piece = resources.AllocateBuffer(kDecodePiece);
  if (!piece) {
    SetError(error, "out of memory");
    return false;
  }
  strm->next_in = block + kBlockHeaderSize;
  strm->avail_in = size - kBlockHeaderSize;
  uint64_t produced = 0;
  for (;;) {
    strm->next_out = piece.get();
    strm->avail_out = kDecodePiece;
    ret = lzma_code(strm, LZMA_FINISH);
    size_t got = kDecodePiece - strm->avail_out;
    if (got > 0) {
      if (!sink(piece.get(), got, produced)) {
        SetError(error, "output rejected");
        return false;
      }
      produced += got;
    }
    if (ret == LZMA_STREAM_END) break;
    if (ret != LZMA_OK) {
      SetError(error, LzmaMessage(ret));
      return false;
    }
  }
  if (produced != u) {
    SetError(error, "decoded " + std::to_string(produced) + " bytes instead of " + std::to_string(u));
    return false;
  }
  if (strm->avail_in != 0) {
    SetError(error, std::to_string(strm->avail_in) + " block bytes left after the data");
    return false;
  }
  return true;
}

namespace {

constexpr size_t kEncodePiece = 1 << 20;

size_t BlockCapacity(size_t slice) { return slice / 20 * 21 + 65536; }

// The encoder's settings for a slice of |size| bytes. The header states
// 32 MiB; a slice never reaches further back than its own length, so the
// match finder needs no more than that.
bool EncoderOptions(size_t size, lzma_options_lzma* options) {
  *options = {};
  if (lzma_lzma_preset(options, 6)) return false;
  options->dict_size = static_cast<uint32_t>(
      std::max<size_t>(LZMA_DICT_SIZE_MIN, std::min<size_t>(kLzmaDictionarySize, size)));
  options->lc = 3;
  options->lp = 0;
  options->pb = 2;
  options->mode = LZMA_MODE_NORMAL;
  options->nice_len = 32;
  options->mf = LZMA_MF_BT4;
  options->depth = 32;
  options->ext_flags = 0;  // no end marker
  return true;
}

// Fills |filters| (three entries) for one pass; |options| must outlive them.
void EncoderFilters(bool x86_filter, lzma_options_lzma* options, lzma_filter* filters) {
  int count = 0;
  if (x86_filter) filters[count++] = {LZMA_FILTER_X86, nullptr};
  filters[count++] = {LZMA_FILTER_LZMA1EXT, options};
  filters[count] = {LZMA_VLI_UNKNOWN, nullptr};
}

enum class PassEnd { kDone, kTooLarge, kFailed };

// Supplies the next |size| bytes of the slice into |buffer|.
using PassSource = std::function<bool(uint8_t* buffer, size_t size)>;
// Takes the next |size| bytes of the block.
using PassSink = std::function<bool(const uint8_t* data, size_t size)>;

// One compression of a slice of |size| bytes into a complete block (header
// included), pulled from |source| and pushed to |sink| in pieces. Gives up
// with kTooLarge as soon as the block would exceed |limit| bytes.
PassEnd EncodePass(size_t size, bool x86_filter, const PassSource& source, const PassSink& sink,
                   uint64_t limit, uint64_t* block_size, std::string* error,
                   CodecResources& resources) {
  *block_size = 0;
  if (size == 0 || size > kChunkSize) {
    SetError(error, "slice size out of range");
    return PassEnd::kFailed;
  }
  lzma_options_lzma options;
  if (!EncoderOptions(size, &options)) {
    SetError(error, "LZMA preset unavailable");
    return PassEnd::kFailed;
  }
  lzma_filter filters[3];
  EncoderFilters(x86_filter, &options, filters);
  LzmaCoder coder;
  lzma_stream* strm = coder.get();
  lzma_ret ret = lzma_raw_encoder(strm, filters);
  if (ret != LZMA_OK) {
    SetError(error, LzmaMessage(ret));
    return PassEnd::kFailed;
  }
  std::unique_ptr<uint8_t[]> in_piece = resources.AllocateBuffer(kEncodePiece);
  std::unique_ptr<uint8_t[]> out_piece = resources.AllocateBuffer(kEncodePiece);
  if (!in_piece || !out_piece) {
    SetError(error, "out of memory");
    return PassEnd::kFailed;
  }
  uint8_t header[kBlockHeaderSize];
  header[0] = x86_filter ? 1 : 0;
  header[1] = kLzmaPropertiesByte;
  Write32(header + 2, kLzmaDictionarySize);
  Write64(header + 6, size);
  if (limit < kBlockHeaderSize) return PassEnd::kTooLarge;
  if (!sink(header, kBlockHeaderSize)) {
    SetError(error, "writing the output failed");
    return PassEnd::kFailed;
  }
  uint64_t produced = kBlockHeaderSize;
  size_t fed = 0;
  for (;;) {
    if (strm->avail_in == 0 && fed < size) {
      size_t want = std::min(kEncodePiece, size - fed);
      if (!source(in_piece.get(), want)) {
        SetError(error, "reading the input failed");
        return PassEnd::kFailed;
      }
      strm->next_in = in_piece.get();
      strm->avail_in = want;
      fed += want;
    }
    strm->next_out = out_piece.get();
    strm->avail_out = kEncodePiece;
    ret = lzma_code(strm, fed == size ? LZMA_FINISH : LZMA_RUN);
    size_t got = kEncodePiece - strm->avail_out;
    if (got > 0) {
      if (produced + got > limit) return PassEnd::kTooLarge;
      if (!sink(out_piece.get(), got)) {
        SetError(error, "writing the output failed");
        return PassEnd::kFailed;
      }
      produced += got;
    }
    if (ret == LZMA_STREAM_END) break;
    if (ret != LZMA_OK) {
      SetError(error, LzmaMessage(ret));
      return PassEnd::kFailed;
    }
  }
  *block_size = produced;
  return PassEnd::kDone;
}

// A pass over a slice in memory into |block|, which grows as bytes come.
bool EncodeToMemory(const uint8_t* data, size_t size, bool x86_filter,
                    std::vector<uint8_t>* block, std::string* error, CodecResources& resources) {
  block->clear();
  size_t taken = 0;
  PassSource source = [&](uint8_t* buffer, size_t n) {
    std::copy(data + taken, data + taken + n, buffer);
    taken += n;
    return true;
  };
  PassSink sink = [&](const uint8_t* bytes, size_t n) {
    try {
      block->insert(block->end(), bytes, bytes + n);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  };
  uint64_t block_size = 0;
  switch (EncodePass(size, x86_filter, source, sink, BlockCapacity(size), &block_size, error,
                     resources)) {
    case PassEnd::kDone:
      return true;
    case PassEnd::kTooLarge:
      SetError(error, "compressed block too large");
      break;
    case PassEnd::kFailed:
      break;
  }
  block->clear();
  block->shrink_to_fit();
  return false;
}

// Moves |size| bytes inside |file| from |from| down to |to| (to < from).
bool MoveDown(File& file, uint64_t from, uint64_t to, uint64_t size, CodecResources& resources) {
  std::unique_ptr<uint8_t[]> piece = resources.AllocateBuffer(kEncodePiece);
  if (!piece) return false;
  for (uint64_t done = 0; done < size;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(kEncodePiece, size - done));
    if (file.ReadAt(from + done, piece.get(), n) != n) return false;
    if (!file.WriteAllAt(to + done, piece.get(), n)) return false;
    done += n;
  }
  return true;
}

// A slice read from the input into memory.
struct MemorySlice {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

}  // namespace

uint64_t EncoderMemoryUsage(size_t slice_size) {
  lzma_options_lzma options;
  if (!EncoderOptions(std::max<size_t>(slice_size, 1), &options)) return UINT64_MAX;
  lzma_filter filters[3];
  EncoderFilters(true, &options, filters);
  uint64_t usage = lzma_raw_encoder_memusage(filters);
  return usage == UINT64_MAX ? UINT64_MAX : usage + 2 * kEncodePiece;
}

uint64_t DefaultEncodeMemoryBudget(uint64_t physical_memory, unsigned address_bits) {
  const uint64_t one_compression = EncoderMemoryUsage(kChunkSize);
  uint64_t budget = std::max(physical_memory / 4, one_compression);
  if (address_bits < 64) budget = std::min(budget, std::max(kMaxEncodeMemoryBudget32, one_compression));
  return budget;
}

uint64_t DefaultEncodeMemoryBudget() { return DefaultEncodeMemoryBudget(PhysicalMemoryBytes()); }

EncodeSchedule PlanSliceEncoding(uint64_t slice_size, unsigned threads, uint64_t memory_budget,
                                 unsigned address_bits) {
  EncodeSchedule streamed;  // one compression at a time: always possible
  EncodeSchedule in_memory;
  in_memory.mode = EncodeSchedule::Mode::kSlicesInMemory;
  if (slice_size == 0) return in_memory;
  if (memory_budget == 0) memory_budget = DefaultEncodeMemoryBudget(PhysicalMemoryBytes(), address_bits);
  const uint64_t encoder = EncoderMemoryUsage(static_cast<size_t>(slice_size));
  if (encoder == UINT64_MAX) return streamed;
  // A slice in memory holds its bytes and up to two blocks of up to the
  // capacity (both ways tried); each compression running, an encoder.
  const uint64_t per_slice = slice_size + 2 * BlockCapacity(static_cast<size_t>(slice_size));
  const uint64_t cores = ThreadCount(threads);
  // A 32-bit process has 2 GiB of address space for everything (4 when
  // large-address-aware): one slice at a time, and only with room for both
  // of its compressions beside it; otherwise each compression is streamed.
  const bool narrow = address_bits < 64;
  uint64_t slices = narrow ? 1 : std::min<uint64_t>(cores, memory_budget / (per_slice + encoder));
  if (slices == 0) return streamed;
  const uint64_t room =
      memory_budget >= slices * per_slice ? (memory_budget - slices * per_slice) / encoder : 0;
  if (room < (narrow ? 2 : slices)) return streamed;
  const uint64_t compressions = std::min<uint64_t>({cores, 2 * slices, room});
  in_memory.slices = static_cast<unsigned>(slices);
  in_memory.compressions = static_cast<unsigned>(compressions);
  return in_memory;
}

bool EncodeBlock(const uint8_t* data, size_t size, bool x86_filter, std::vector<uint8_t>* block,
                 std::string* error, CodecResources& resources) {
  try {
    return EncodeToMemory(data, size, x86_filter, block, error, resources);
  } catch (const std::exception&) {
    block->clear();
    SetError(error, "out of memory");
    return false;
  }
}

bool EncodeBlockBestFilter(const uint8_t* data, size_t size, std::vector<uint8_t>* block,
                           std::string* error, CodecResources& resources) {
  std::vector<uint8_t> filtered;
  std::string filtered_error;
  bool filtered_ok = false;
  std::thread trial;
  auto filtered_pass = [&] {
    filtered_ok = EncodeBlock(data, size, true, &filtered, &filtered_error, resources);
  };
  const bool parallel = resources.StartThread(&trial, filtered_pass);
  bool plain_ok = EncodeBlock(data, size, false, block, error, resources);
  if (parallel) {
    trial.join();
  } else {
    filtered_pass();  // no second thread: one pass after the other
  }
  if (!plain_ok || !filtered_ok) {
    if (plain_ok) SetError(error, filtered_error);
    block->clear();
    return false;
  }
  if (filtered.size() < block->size()) block->swap(filtered);
  return true;
}

namespace {

// True, with |error| saying so, when the caller asked the encode to stop.
bool StopAsked(const EncodeOptions& options, std::string* error) {
  if (!options.should_stop || !options.should_stop()) return false;
  SetError(error, "stopped");
  return true;
}

// The way to encode the slice of |size| bytes at |at| of |in|: both ways
// when asked for exactness, else what its census calls for.
bool ChooseFilterFromFile(File& in, uint64_t at, size_t size, const EncodeOptions& options,
                          FilterChoice* choice, std::string* error) {
  *choice = FilterChoice::kTryBoth;
  if (options.exact_filter_choice) return true;
  X86CallCensus census;
  const SliceReader from_file = [&in, at](uint64_t offset, uint8_t* buffer, size_t n) {
    return in.ReadAt(at + offset, buffer, n) == n;
  };
  if (!TakeX86CallCensus(size, from_file, &census, error, ResourcesOrSystem(options.resources))) return false;
  *choice = ChooseFilter(census);
  return true;
}

// One pass over the slice of |size| bytes at |at| of |in|, its block
// written to |out| from |start| on; gives up with kTooLarge beyond |limit|.
PassEnd StreamPass(File& in, File& out, uint64_t at, size_t size, bool x86_filter, uint64_t start,
                   uint64_t limit, uint64_t* block_size, std::string* error, CodecResources& resources) {
  uint64_t taken = 0;
  uint64_t put = 0;
  const PassSource source = [&in, at, &taken](uint8_t* buffer, size_t n) {
    bool ok = in.ReadAt(at + taken, buffer, n) == n;
    taken += n;
    return ok;
  };
  const PassSink sink = [&out, start, &put](const uint8_t* data, size_t n) {
    bool ok = out.WriteAllAt(start + put, data, n);
    put += n;
    return ok;
  };
  return EncodePass(size, x86_filter, source, sink, limit, block_size, error, resources);
}

// The other way of a slice tried both ways, whose first block of
// |*block_size| bytes stands at |block_start|: written behind it, given up
// as soon as it cannot win (the unfiltered block wins a tie), moved down in
// its place when it wins. |*won| tells which.
bool StreamOtherWay(File& in, File& out, uint64_t at, size_t size, bool x86_filter, uint64_t block_start,
                    uint64_t* block_size, bool* won, std::string* error, CodecResources& resources) {
  *won = false;
  const uint64_t limit = x86_filter ? *block_size - 1 : *block_size;
  const uint64_t start = block_start + *block_size;
  uint64_t size_there = 0;
  switch (StreamPass(in, out, at, size, x86_filter, start, limit, &size_there, error, resources)) {
    case PassEnd::kFailed: return false;
    case PassEnd::kTooLarge: return true;
    case PassEnd::kDone: break;
  }
  if (!MoveDown(out, start, block_start, size_there, resources)) {
    SetError(error, "writing the output failed");
    return false;
  }
  *block_size = size_there;
  *won = true;
  return true;
}

// Every compression alone, streamed from the input file straight into the
// output file: memory holds one encoder and two pieces. A slice whose census
// decides gets one pass. A slice tried both ways gets a second
// (StreamOtherWay); the way that won the previous tried slice goes first, so
// the second is usually the loser and gives up early.
bool EncodeOnePassAtATime(File& in, File& out, uint64_t length, const EncodeOptions& options,
                          std::string* error) {
  CodecResources& resources = ResourcesOrSystem(options.resources);
  uint64_t at = 0;
  uint64_t pos = 0;
  bool last_winner_filtered = true;
  while (at < length) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(length - at, kChunkSize));
    if (StopAsked(options, error)) return false;
    FilterChoice choice;
    if (!ChooseFilterFromFile(in, at, size, options, &choice, error)) return false;
    const bool tried = choice == FilterChoice::kTryBoth;
    const bool first = tried ? last_winner_filtered : choice == FilterChoice::kX86;
    uint64_t block_size = 0;
    switch (StreamPass(in, out, at, size, first, pos + 4, BlockCapacity(size), &block_size, error, resources)) {
      case PassEnd::kDone: break;
      case PassEnd::kTooLarge: SetError(error, "compressed block too large"); return false;
      case PassEnd::kFailed: return false;
    }
    if (tried) {
      if (StopAsked(options, error)) return false;
      bool second_won = false;
      if (!StreamOtherWay(in, out, at, size, !first, pos + 4, &block_size, &second_won, error, resources)) {
        return false;
      }
      last_winner_filtered = second_won ? !first : first;
    }
    uint8_t length_field[4];
    Write32(length_field, static_cast<uint32_t>(block_size));
    if (!out.WriteAllAt(pos, length_field, 4)) {
      SetError(error, "writing the output failed");
      return false;
    }
    pos += 4 + block_size;
    at += size;
    if (options.progress) options.progress(at, length);
  }
  // A losing pass may have written past the end.
  if (!out.Truncate(pos)) {
    SetError(error, "writing the output failed");
    return false;
  }
  return true;
}

// Calls |body| once for each of 0 .. |count| - 1, on up to |workers|
// threads, this one among them (alone when no thread can be had).
void RunEach(size_t count, unsigned workers, CodecResources& resources,
             const std::function<void(size_t)>& body) {
  std::atomic<size_t> next{0};
  auto work = [&next, count, &body] {
    for (size_t i = next++; i < count; i = next++) body(i);
  };
  const size_t helpers = std::min<size_t>(count, std::max(1u, workers)) - (count > 0 ? 1 : 0);
  std::vector<std::thread> pool(helpers);
  std::vector<bool> started(helpers, false);
  for (size_t i = 0; i < helpers; ++i) started[i] = resources.StartThread(&pool[i], work);
  work();
  for (size_t i = 0; i < helpers; ++i) {
    if (started[i]) pool[i].join();
  }
}

// One compression of a slice in memory.
struct SlicePass {
  size_t slice = 0;
  bool x86_filter = false;
  std::vector<uint8_t> block;
  std::string error;
  bool ok = false;
};

// |schedule.slices| slices at a time, each read into memory; first every
// slice's census (unless asked for exactness), then its compressions, all
// on |schedule.compressions| threads.
bool EncodeSlicesInMemory(File& in, File& out, uint64_t length, const EncodeSchedule& schedule,
                          const EncodeOptions& options, std::string* error) {
  CodecResources& resources = ResourcesOrSystem(options.resources);
  uint64_t done = 0;
  uint64_t pos = 0;
  while (done < length) {
    if (StopAsked(options, error)) return false;
    std::vector<MemorySlice> slices;
    for (uint64_t at = done; slices.size() < schedule.slices && at < length;) {
      MemorySlice slice;
      slice.size = static_cast<size_t>(std::min<uint64_t>(length - at, kChunkSize));
      slice.data = resources.AllocateBuffer(slice.size);
      if (!slice.data) {
        SetError(error, "out of memory");
        return false;
      }
      if (in.ReadAt(at, slice.data.get(), slice.size) != slice.size) {
        SetError(error, "reading the input failed");
        return false;
      }
      at += slice.size;
      slices.push_back(std::move(slice));
    }
    std::vector<FilterChoice> choices(slices.size(), FilterChoice::kTryBoth);
    if (!options.exact_filter_choice) {
      std::vector<char> chosen(slices.size(), 0);
      RunEach(slices.size(), schedule.compressions, resources, [&](size_t i) {
        chosen[i] = ChooseFilterForSlice(slices[i].data.get(), slices[i].size, &choices[i], resources);
      });
      for (char ok : chosen) {
        if (!ok) {
          SetError(error, "out of memory");
          return false;
        }
      }
    }
    std::vector<SlicePass> passes;
    for (size_t i = 0; i < slices.size(); ++i) {
      if (choices[i] != FilterChoice::kX86) passes.push_back({i, false, {}, {}, false});
      if (choices[i] != FilterChoice::kPlain) passes.push_back({i, true, {}, {}, false});
    }
    RunEach(passes.size(), schedule.compressions, resources, [&](size_t i) {
      SlicePass& pass = passes[i];
      const MemorySlice& slice = slices[pass.slice];
      pass.ok = EncodeBlock(slice.data.get(), slice.size, pass.x86_filter, &pass.block, &pass.error,
                            resources);
    });
    for (const SlicePass& pass : passes) {
      if (!pass.ok) {
        SetError(error, "encoding failed: " + pass.error);
        return false;
      }
    }
    // The passes stand in slice order, the unfiltered one first: the
    // smaller block wins, the unfiltered one on a tie.
    std::vector<const std::vector<uint8_t>*> blocks(slices.size(), nullptr);
    for (const SlicePass& pass : passes) {
      const std::vector<uint8_t>*& best = blocks[pass.slice];
      if (!best || pass.block.size() < best->size()) best = &pass.block;
    }
    for (size_t i = 0; i < slices.size(); ++i) {
      const std::vector<uint8_t>& block = *blocks[i];
      uint8_t length_field[4];
      Write32(length_field, static_cast<uint32_t>(block.size()));
      if (!out.WriteAllAt(pos, length_field, 4) || !out.WriteAllAt(pos + 4, block.data(), block.size())) {
        SetError(error, "writing the output failed");
        return false;
      }
      pos += 4 + block.size();
      done += slices[i].size;
      if (options.progress) options.progress(done, length);
    }
  }
  return true;
}

bool EncodeFile(const std::wstring& in_path, const std::wstring& out_path,
                const EncodeOptions& options, std::string* error) {
  File in = File::OpenRead(in_path);
  if (!in.IsOpen()) {
    SetError(error, "cannot open the input file");
    return false;
  }
  File out = File::CreateForUpdate(out_path, File::Share::kRead);
  if (!out.IsOpen()) {
    SetError(error, "cannot create the output file");
    return false;
  }
  uint64_t length = 0;
  if (!in.Length(&length)) {
    SetError(error, "cannot read the input file's length");
    return false;
  }
  const uint64_t slice = std::min<uint64_t>(length, kChunkSize);
  const EncodeSchedule schedule = PlanSliceEncoding(slice, options.threads, options.memory_budget);
  bool ok = length == 0 ||
            (schedule.mode == EncodeSchedule::Mode::kStreamed
                 ? EncodeOnePassAtATime(in, out, length, options, error)
                 : EncodeSlicesInMemory(in, out, length, schedule, options, error));
  if (!out.Close() && ok) {
    SetError(error, "writing the output failed");
    return false;
  }
  return ok;
}

}  // namespace

bool EncodeFileToStream(const std::wstring& in_path, const std::wstring& out_path,
                        const EncodeOptions& options, std::string* error) {
  try {
    return EncodeFile(in_path, out_path, options, error);
  } catch (const std::exception&) {
    SetError(error, "out of memory");
    return false;
  }
}

}  // namespace zem::package
