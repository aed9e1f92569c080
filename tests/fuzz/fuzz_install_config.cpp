// Reads arbitrary bytes as an install configuration file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/install_config.h"

// The parser's result is not examined: whatever the bytes were, the configuration must end with
// counts equal to its lists' sizes and a mode that is not empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zem::config::InstallConfig config;
  zem::config::ParseInstallConfig(std::string(reinterpret_cast<const char*>(data), size), &config);
  if (config.add_count != static_cast<int32_t>(config.add_list.size())) abort();
  if (config.delete_count != static_cast<int32_t>(config.delete_list.size())) abort();
  if (config.mode.empty()) abort();
  return 0;
}
