#include "package/chunked_lzma_stream.h"

#include <lzma.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "base/file.h"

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
    if (total + u > UINT32_MAX) {
      SetError(error, where + "contents exceed 4 GiB");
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
                 std::string* error) {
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
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kDecodePiece]);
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

bool DecodeStreamToFile(const uint8_t* stream, size_t size, const std::wstring& out_path,
                        uint32_t* total, const DecodeOptions& options, std::string* error) {
  *total = 0;
  File out = File::Create(out_path, File::Share::kRead);
  if (!out.IsOpen()) {
    SetError(error, "cannot create the output file");
    return false;
  }
  std::vector<ChunkInfo> chunks;
  if (!ReadChunkTable(stream, size, &chunks, error)) return false;

  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex error_lock;
  size_t error_chunk = SIZE_MAX;
  std::string first_error;

  auto fail = [&](size_t index, const std::string& text) {
    failed = true;
    std::lock_guard<std::mutex> guard(error_lock);
    if (index < error_chunk) {
      error_chunk = index;
      first_error = text;
    }
  };
  auto worker = [&] {
    for (;;) {
      if (failed) return;
      if (options.should_stop && options.should_stop()) {
        fail(SIZE_MAX - 1, "stopped");
        return;
      }
      size_t index = next++;
      if (index >= chunks.size()) return;
      const ChunkInfo& chunk = chunks[index];
      std::string chunk_error;
      bool write_failed = false;
      bool ok = DecodeBlock(
          stream + chunk.block_offset, chunk.block_size,
          [&](const uint8_t* data, size_t n, uint64_t offset) {
            if (failed) return false;  // another chunk failed: give up early
            write_failed = !out.WriteAllAt(chunk.output_offset + offset, data, n);
            return !write_failed;
          },
          &chunk_error);
      if (!ok) {
        fail(index, "chunk " + std::to_string(index + 1) + ": " +
                        (write_failed ? std::string("writing the output failed") : chunk_error));
      }
    }
  };

  unsigned threads = std::min<size_t>(ThreadCount(options.threads), chunks.size());
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();

  bool closed = out.Close();
  if (failed) {
    SetError(error, first_error);
    return false;
  }
  if (!closed) {
    SetError(error, "writing the output failed");
    return false;
  }
  *total = chunks.empty() ? 0
                          : static_cast<uint32_t>(chunks.back().output_offset + chunks.back().uncompressed);
  return true;
}

bool EncodeBlock(const uint8_t* data, size_t size, bool x86_filter, std::vector<uint8_t>* block,
                 std::string* error) {
  block->clear();
  if (size == 0 || size > kChunkSize) {
    SetError(error, "slice size out of range");
    return false;
  }
  lzma_options_lzma options = {};
  if (lzma_lzma_preset(&options, 6)) {
    SetError(error, "LZMA preset unavailable");
    return false;
  }
  // The header states 32 MiB; a slice never reaches further back than its
  // own length, so the match finder needs no more than that.
  options.dict_size = static_cast<uint32_t>(
      std::max<size_t>(LZMA_DICT_SIZE_MIN, std::min<size_t>(kLzmaDictionarySize, size)));
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  options.mode = LZMA_MODE_NORMAL;
  options.nice_len = 32;
  options.mf = LZMA_MF_BT4;
  options.depth = 32;
  options.ext_flags = 0;  // no end marker

  lzma_filter filters[3];
  int count = 0;
  if (x86_filter) filters[count++] = {LZMA_FILTER_X86, nullptr};
  filters[count++] = {LZMA_FILTER_LZMA1EXT, &options};
  filters[count] = {LZMA_VLI_UNKNOWN, nullptr};

  LzmaCoder coder;
  lzma_stream* strm = coder.get();
  lzma_ret ret = lzma_raw_encoder(strm, filters);
  if (ret != LZMA_OK) {
    SetError(error, LzmaMessage(ret));
    return false;
  }
  size_t capacity = size / 20 * 21 + 65536;
  try {
    block->resize(capacity);
  } catch (const std::bad_alloc&) {
    SetError(error, "out of memory");
    return false;
  }
  uint8_t* header = block->data();
  header[0] = x86_filter ? 1 : 0;
  header[1] = kLzmaPropertiesByte;
  Write32(header + 2, kLzmaDictionarySize);
  Write64(header + 6, size);
  strm->next_in = data;
  strm->avail_in = size;
  strm->next_out = header + kBlockHeaderSize;
  strm->avail_out = capacity - kBlockHeaderSize;
  ret = lzma_code(strm, LZMA_FINISH);
  if (ret != LZMA_STREAM_END) {
    block->clear();
    SetError(error, ret == LZMA_OK || ret == LZMA_BUF_ERROR ? "compressed block too large"
                                                            : LzmaMessage(ret));
    return false;
  }
  block->resize(capacity - strm->avail_out);
  block->shrink_to_fit();
  return true;
}

bool EncodeBlockBestFilter(const uint8_t* data, size_t size, std::vector<uint8_t>* block,
                           std::string* error) {
  std::vector<uint8_t> filtered;
  std::string filtered_error;
  bool filtered_ok = false;
  std::thread trial([&] { filtered_ok = EncodeBlock(data, size, true, &filtered, &filtered_error); });
  bool plain_ok = EncodeBlock(data, size, false, block, error);
  trial.join();
  if (!plain_ok || !filtered_ok) {
    if (plain_ok) SetError(error, filtered_error);
    block->clear();
    return false;
  }
  if (filtered.size() < block->size()) block->swap(filtered);
  return true;
}

bool EncodeFileToStream(const std::wstring& in_path, const std::wstring& out_path,
                        const EncodeOptions& options, std::string* error) {
  File in = File::OpenRead(in_path);
  if (!in.IsOpen()) {
    SetError(error, "cannot open the input file");
    return false;
  }
  File out = File::Create(out_path, File::Share::kRead);
  if (!out.IsOpen()) {
    SetError(error, "cannot create the output file");
    return false;
  }
  uint64_t length = 0;
  if (!in.Length(&length)) {
    SetError(error, "cannot read the input file's length");
    return false;
  }
  if (length > kMaxEncodeInput) {
    SetError(error, "input of " + std::to_string(length) + " bytes is longer than a package can hold");
    return false;
  }
  // Two threads per slice (the filtered and the unfiltered trial), so
  // threads / 2 slices are encoded at once.
  size_t group = std::max<unsigned>(1, ThreadCount(options.threads) / 2);
  uint64_t done = 0;
  while (done < length) {
    if (options.should_stop && options.should_stop()) {
      SetError(error, "stopped");
      return false;
    }
    struct Slice {
      std::unique_ptr<uint8_t[]> data;
      size_t size = 0;
      std::vector<uint8_t> block;
      std::string error;
      bool ok = false;
    };
    std::vector<Slice> slices;
    for (uint64_t at = done; slices.size() < group && at < length;) {
      Slice slice;
      slice.size = static_cast<size_t>(std::min<uint64_t>(length - at, kChunkSize));
      slice.data.reset(new (std::nothrow) uint8_t[slice.size]);
      if (!slice.data) {
        SetError(error, "out of memory");
        return false;
      }
      if (in.Read(slice.data.get(), slice.size) != slice.size) {
        SetError(error, "reading the input failed");
        return false;
      }
      at += slice.size;
      slices.push_back(std::move(slice));
    }
    std::vector<std::thread> pool;
    for (size_t i = 1; i < slices.size(); ++i) {
      Slice* s = &slices[i];
      pool.emplace_back([s] { s->ok = EncodeBlockBestFilter(s->data.get(), s->size, &s->block, &s->error); });
    }
    slices[0].ok = EncodeBlockBestFilter(slices[0].data.get(), slices[0].size, &slices[0].block,
                                         &slices[0].error);
    for (auto& t : pool) t.join();
    for (Slice& slice : slices) {
      if (!slice.ok) {
        SetError(error, "encoding failed: " + slice.error);
        return false;
      }
      uint8_t length_field[4];
      Write32(length_field, static_cast<uint32_t>(slice.block.size()));
      if (!out.WriteAll(length_field, 4) || !out.WriteAll(slice.block.data(), slice.block.size())) {
        SetError(error, "writing the output failed");
        return false;
      }
      done += slice.size;
      if (options.progress) options.progress(done, length);
    }
  }
  if (!out.Close()) {
    SetError(error, "writing the output failed");
    return false;
  }
  return true;
}

}  // namespace zem::package
