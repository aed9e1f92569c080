// Large buffers and threads of the chunk codec, the packer and the
// extractor. Both report failure by their return value and never throw, so
// running out of memory or of threads ends an operation with a clean
// failure (or with fewer threads) instead of an exception.
//
// Tests make either kind of request fail on purpose with
// test_seams::ScopedResourceFaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace zem::package {

// |size| bytes, not initialised; null when the memory cannot be had.
std::unique_ptr<uint8_t[]> AllocateBuffer(size_t size);

// Starts |body| on a new thread held by |*thread| (which must not hold a
// joinable thread). False, with |*thread| untouched, when no thread can be
// created. An exception that leaves |body| ends the thread quietly instead
// of the process; bodies report their own failures.
[[nodiscard]] bool StartThread(std::thread* thread, std::function<void()> body);

namespace test_seams {

// While an instance lives, the first |threads_allowed| thread starts and the
// first |buffers_allowed| buffer allocations succeed and every later one
// fails (-1: never fail that kind). Counted across all threads; one instance
// at a time.
class ScopedResourceFaults {
 public:
  ScopedResourceFaults(int threads_allowed, int buffers_allowed);
  ~ScopedResourceFaults();
  ScopedResourceFaults(const ScopedResourceFaults&) = delete;
  ScopedResourceFaults& operator=(const ScopedResourceFaults&) = delete;
};

}  // namespace test_seams
}  // namespace zem::package
