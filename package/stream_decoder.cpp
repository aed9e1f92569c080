/*
 * Decodes a chunked stream into one file on several threads and lets the owning thread wait for a
 * finished prefix of the output. Start reads the chunk table and launches workers, which take
 * chunk numbers from a shared counter and write at the chunks' own offsets. Progress, failure and
 * the count of running workers sit behind one mutex, and a condition variable wakes WaitFor when
 * they change. Finish joins the workers before it judges the result. DecodeStreamToFile runs the
 * same sequence in one call.
 */
#include "package/stream_decoder.h"

#include <algorithm>
#include <new>

#include "base/elapsed_sum.h"
#include "package/codec_resources.h"

namespace zem::package {

StreamDecoder::StreamDecoder() = default;

// Cancelling first keeps the join in Finish short; destroying a std::thread that is still joinable
// would terminate the process.
StreamDecoder::~StreamDecoder() {
  Cancel();
  static_cast<void>(Finish(nullptr));
}

bool StreamDecoder::Start(const uint8_t* stream, size_t size, File* out,
                          const DecodeOptions& options, std::string* error) {
  if (started_) {
    if (error) *error = "the decoder was started before";
    return false;
  }
  try {
    if (!ReadChunkTable(stream, size, &chunks_, error)) return false;
    done_.assign(chunks_.size(), 0);
  } catch (const std::bad_alloc&) {
    if (error) *error = "out of memory";
    return false;
  }
  // Set only once the table is read, so after a corrupt framing WaitFor and Finish return false.
  started_ = true;
  stream_ = stream;
  out_ = out;
  options_ = options;
  total_ = chunks_.empty() ? 0 : chunks_.back().output_offset + chunks_.back().uncompressed;
  unsigned wanted = options.threads;
  // hardware_concurrency may return 0 when the count is unknown.
  if (wanted == 0) wanted = std::max(1u, std::thread::hardware_concurrency());
  // With 8 wanted and 3 chunks, 3 threads start; an empty stream starts none.
  wanted = static_cast<unsigned>(std::min<size_t>(wanted, chunks_.size()));
  try {
    threads_.reserve(wanted);
  } catch (const std::bad_alloc&) {
    wanted = 0;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Counted before any thread exists, because Work decrements it and WaitFor takes 0 to mean
    // that no more bytes will come.
    working_ = wanted;
  }
  unsigned started = 0;
  while (started < wanted) {
    std::thread thread;
    if (!ResourcesOrSystem(options_.resources).StartThread(&thread, [this] { Work(); })) break;
    threads_.push_back(std::move(thread));  // capacity reserved: no throw
    ++started;
  }
  if (started == wanted) return true;
  // Fewer threads than wanted: those that run take every chunk between
  // them; with none at all, decode here and now.
  const bool inline_decode = started == 0 && !chunks_.empty();
  {
    std::lock_guard<std::mutex> guard(lock_);
    // With 4 wanted and 1 started, 3 are taken off; the inline run adds one for its own decrement
    // in Work.
    working_ -= wanted - started;
    if (inline_decode) ++working_;
    changed_.notify_all();
  }
  if (inline_decode) Work();
  return true;
}

// Caller holds lock_. With three 100-byte chunks at 100, 40 and 100 bytes done, the result is 140:
// bytes beyond a gap don't count until it closes.
uint64_t StreamDecoder::PrefixLocked() {
  while (first_incomplete_ < chunks_.size() &&
         done_[first_incomplete_] == chunks_[first_incomplete_].uncompressed) {
    ++first_incomplete_;
  }
  if (first_incomplete_ == chunks_.size()) return total_;
  return chunks_[first_incomplete_].output_offset + done_[first_incomplete_];
}

bool StreamDecoder::WaitFor(uint64_t end) {
  if (!started_) return false;
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    if (failed_) return false;
    // Tested before working_, since the last worker may have left after completing these bytes.
    if (PrefixLocked() >= end) return true;
    if (working_ == 0) return false;  // nothing more will come
    changed_.wait(guard);
  }
}

// Ranks behind every real chunk number, so a chunk's own error can still replace this text. It
// doesn't wait for the threads.
void StreamDecoder::Cancel() { Fail(SIZE_MAX - 1, "cancelled"); }

bool StreamDecoder::Finish(std::string* error) {
  // Joined without holding lock_, which the workers need in order to end.
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
  std::lock_guard<std::mutex> guard(lock_);
  if (error && failed_) *error = error_;
  return started_ && !failed_ && PrefixLocked() == total_;
}

DecodeTimings StreamDecoder::Timings() {
  std::lock_guard<std::mutex> guard(lock_);
  return timings_;
}

void StreamDecoder::Fail(size_t chunk, const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  // The lowest chunk number wins: if chunk 5 fails and then chunk 3, the text of 3 stays.
  if (!failed_ || chunk < error_chunk_) {
    error_chunk_ = chunk;
    error_ = text;
  }
  failed_ = true;
  changed_.notify_all();
}

void StreamDecoder::Work() {
  try {
    DecodeChunks();
  } catch (...) {
    Fail(SIZE_MAX - 1, "out of memory");
  }
  std::lock_guard<std::mutex> guard(lock_);
  --working_;
  changed_.notify_all();
}

void StreamDecoder::DecodeChunks() {
  for (;;) {
    size_t index;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (failed_ || next_chunk_ >= chunks_.size()) break;
      index = next_chunk_++;
    }
    if (options_.should_stop && options_.should_stop()) {
      Fail(SIZE_MAX - 1, "stopped");
      break;
    }
    const ChunkInfo& chunk = chunks_[index];
    std::string chunk_error;
    bool write_failed = false;
    uint64_t block_us = 0, output_us = 0;
    bool ok;
    {
      ElapsedSum block_time(&block_us);
      ok = DecodeBlock(
          stream_ + chunk.block_offset, chunk.block_size,
          [&](const uint8_t* data, size_t n, uint64_t offset) {
            {
              std::lock_guard<std::mutex> guard(lock_);
              if (failed_) return false;  // another chunk failed: give up early
            }
            {
              ElapsedSum output_time(&output_us);
              write_failed = !out_->WriteAllAt(chunk.output_offset + offset, data, n);
            }
            if (write_failed) return false;
            std::lock_guard<std::mutex> guard(lock_);
            // Advanced only after the write succeeded, so WaitFor never reports bytes that aren't
            // in the file yet.
            done_[index] = offset + n;
            changed_.notify_all();
            return true;
          },
          &chunk_error, ResourcesOrSystem(options_.resources));
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      timings_.output_us += output_us;
      // Block time includes the writes made in the callback: 900 with 200 of output leaves 700.
      // The test keeps the unsigned difference from wrapping.
      timings_.decoding_us += block_us > output_us ? block_us - output_us : 0;
    }
    if (!ok) {
      Fail(index, "chunk " + std::to_string(index + 1) + ": " +
                      (write_failed ? std::string("writing the output failed") : chunk_error));
      break;
    }
  }
}

bool DecodeStreamToFile(const uint8_t* stream, size_t size, const std::wstring& out_path,
                        uint64_t* total, const DecodeOptions& options, std::string* error) {
  *total = 0;
  File out = File::Create(out_path, File::Share::kRead);
  if (!out.IsOpen()) {
    if (error) *error = "cannot create the output file";
    return false;
  }
  bool ok;
  uint64_t decoded = 0;
  {
    // This scope ends the decoder, and with it its threads, before the file is closed.
    StreamDecoder decoder;
    ok = decoder.Start(stream, size, &out, options, error) && decoder.Finish(error);
    decoded = decoder.Total();
  }
  bool closed = out.Close();
  if (!ok) return false;
  if (!closed) {
    if (error) *error = "writing the output failed";
    return false;
  }
  *total = decoded;
  return true;
}

}  // namespace zem::package
