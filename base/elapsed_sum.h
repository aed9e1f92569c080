// ElapsedSum: a running total of the time some scopes took, in
// microseconds of the steady clock. Work that interleaves with other work
// (a walk that waits for a decoder, then writes a file, then waits again)
// is profiled by adding up each kind's scopes:
//
//   uint64_t writing_us = 0;
//   { ElapsedSum timed(&writing_us); Write(...); }
//
// Costs two clock reads a scope; nothing else. Not thread-safe: each
// thread adds to a total of its own (and hands it over under its own lock).
#pragma once

#include <chrono>
#include <cstdint>

namespace zem {

class ElapsedSum {
 public:
  explicit ElapsedSum(uint64_t* total_us) : total_us_(total_us), start_(std::chrono::steady_clock::now()) {}
  ~ElapsedSum() {
    *total_us_ += static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
  }
  ElapsedSum(const ElapsedSum&) = delete;
  ElapsedSum& operator=(const ElapsedSum&) = delete;

 private:
  uint64_t* total_us_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace zem
