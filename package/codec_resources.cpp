#include "package/codec_resources.h"

#include <atomic>
#include <new>
#include <system_error>

namespace zem::package {
namespace {

// Remaining successes before requests of each kind fail; negative: no limit.
std::atomic<int> g_threads_left{-1};
std::atomic<int> g_buffers_left{-1};

// Takes one success from |left|; false when none is left.
bool Take(std::atomic<int>& left) {
  int now = left.load();
  for (;;) {
    if (now < 0) return true;
    if (now == 0) return false;
    if (left.compare_exchange_weak(now, now - 1)) return true;
  }
}

}  // namespace

std::unique_ptr<uint8_t[]> AllocateBuffer(size_t size) {
  if (!Take(g_buffers_left)) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
}

bool StartThread(std::thread* thread, std::function<void()> body) {
  if (!Take(g_threads_left)) return false;
  try {
    *thread = std::thread([body = std::move(body)] {
      try {
        body();
      } catch (...) {
      }
    });
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

namespace test_seams {

ScopedResourceFaults::ScopedResourceFaults(int threads_allowed, int buffers_allowed) {
  g_threads_left = threads_allowed;
  g_buffers_left = buffers_allowed;
}

ScopedResourceFaults::~ScopedResourceFaults() {
  g_threads_left = -1;
  g_buffers_left = -1;
}

}  // namespace test_seams
}  // namespace zem::package
