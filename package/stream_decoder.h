// StreamDecoder: decodes a data stream held in memory into a file on
// threads of its own, while its owner reads the bytes already decoded.
//
// Start reads the chunk table (a corrupt framing fails at once and starts
// nothing) and starts the decoding threads; chunks are taken in stream
// order, so the decoded contents grow from the front of the file (several
// chunks at once, each written at its own offset). WaitFor(end) blocks until
// the first |end| bytes are complete, which lets the owner read them while
// later chunks are still being decoded. Finish waits for every thread and
// says whether the whole stream decoded.
//
// A failure (a corrupt block, a failed write, should_stop) makes the other
// threads give up at their next piece; whatever was written stays in the
// file, and WaitFor returns false from then on. The owner decides what a
// failure means for what it already read.
//
// Threads: Start, WaitFor, Cancel, Finish and destruction belong to the
// owner's thread. The decoding threads call DecodeOptions::should_stop and
// write to the file only. When no thread can be created, Start decodes on
// the owner's thread before it returns. Destruction cancels and joins.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file.h"
#include "package/chunked_lzma_stream.h"

namespace zem::package {

// Where the decoding threads spent their time, each total summed over the
// threads (they run at once: a sum can exceed the time the decode took).
struct DecodeTimings {
  uint64_t decoding_us = 0;  // decoding the blocks (LZMA and the x86 filter)
  uint64_t output_us = 0;    // writing the decoded bytes to the file
};

class StreamDecoder {
 public:
  StreamDecoder();
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // Starts decoding |stream| (|size| bytes, must outlive the decoder) into
  // |out| (open for writing, must outlive the decoder; written with
  // WriteAllAt). False, with |error| set and nothing started, when the
  // framing is corrupt or a decode was started before.
  [[nodiscard]] bool Start(const uint8_t* stream, size_t size, File* out, const DecodeOptions& options,
             std::string* error);

  // The decoded length of the whole stream, known once Start succeeded.
  uint64_t Total() const { return total_; }

  // Blocks until the first |end| bytes are in the file (true), or until the
  // decode has failed or was cancelled (false).
  [[nodiscard]] bool WaitFor(uint64_t end);

  // Makes the threads give up at their next piece.
  void Cancel();

  // Waits for every thread; true when every chunk was decoded and written.
  // |error| (may be null) gets the first failure in stream order.
  [[nodiscard]] bool Finish(std::string* error);

  // The threads' time so far; complete once Finish has returned.
  DecodeTimings Timings();

 private:
  void Work();
  void DecodeChunks();
  void Fail(size_t chunk, const std::string& text);
  uint64_t PrefixLocked();

  const uint8_t* stream_ = nullptr;
  File* out_ = nullptr;
  DecodeOptions options_;
  std::vector<ChunkInfo> chunks_;
  uint64_t total_ = 0;
  bool started_ = false;
  std::vector<std::thread> threads_;

  std::mutex lock_;
  std::condition_variable changed_;
  // Guarded by lock_:
  size_t next_chunk_ = 0;
  std::vector<uint64_t> done_;  // bytes written per chunk, from its front
  size_t first_incomplete_ = 0;
  unsigned working_ = 0;        // threads still in Work
  bool failed_ = false;
  size_t error_chunk_ = SIZE_MAX;
  std::string error_;
  DecodeTimings timings_;
};

}  // namespace zem::package
