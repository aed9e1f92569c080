// Decodes arbitrary bytes as a chunked LZMA stream. Every input must end in
// success or a clean failure with total 0, never a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/utf.h"
#include "package/chunked_lzma_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::wstring out = zem::Utf8ToWide("/tmp/zem-fuzz-decode-" + std::to_string(getpid()));
  uint64_t total = 1;
  zem::package::DecodeOptions options;
  options.threads = 1;
  bool ok = zem::package::DecodeStreamToFile(data, size, out, &total, options);
  if (!ok && total != 0) abort();
  return 0;
}
