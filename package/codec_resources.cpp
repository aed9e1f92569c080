/*
 * Backs CodecResources with the heap and std::thread, turning a failed allocation into null and a
 * failed thread start into false, so callers need no exception handling around either request.
 */
#include "package/codec_resources.h"

#include <new>
#include <system_error>
#include <utility>

namespace zem::package {
namespace {

class SystemResources final : public CodecResources {
 public:
  std::unique_ptr<uint8_t[]> AllocateBuffer(size_t size) override {
    // A request for 0 bytes still takes one, so a null result means that the memory could not be
    // had.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  }

  bool StartThread(std::thread* thread, std::function<void()> body) override {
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
};

}  // namespace

CodecResources& SystemCodecResources() {
  static SystemResources* resources = new SystemResources;  // lives for the process
  return *resources;
}

}  // namespace zem::package
