// CodecResources: where the chunk codec, the packer and the extractor get
// their large buffers and their threads.
//
// Both requests report failure by their return value and never throw, so
// running out of memory or of threads ends an operation with a clean
// failure (or with fewer threads) instead of an exception.
//
// SystemCodecResources() is the process's memory and threads, what every
// operation uses unless it is given other CodecResources (the resources
// member of DecodeOptions, EncodeOptions, PackHooks and ExtractHooks, or the
// last argument of the block functions): a caller can ration them, or make
// them fail, by passing an implementation of its own.
//
// Threads: an implementation is called from every thread of an operation at
// once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace zem::package {

class CodecResources {
 public:
  virtual ~CodecResources() = default;

  // |size| bytes, not initialised; null when the memory cannot be had.
  virtual std::unique_ptr<uint8_t[]> AllocateBuffer(size_t size) = 0;

  // Starts |body| on a new thread held by |*thread| (which must not hold a
  // joinable thread). False, with |*thread| untouched, when no thread can
  // be created. An exception that leaves |body| ends the thread quietly
  // instead of the process; bodies report their own failures.
  [[nodiscard]] virtual bool StartThread(std::thread* thread, std::function<void()> body) = 0;
};

// The process's memory and threads; lives for the process.
CodecResources& SystemCodecResources();

// |resources|, or SystemCodecResources() when it is null.
inline CodecResources& ResourcesOrSystem(CodecResources* resources) {
  return resources ? *resources : SystemCodecResources();
}

}  // namespace zem::package
