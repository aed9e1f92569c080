/*
 * Asks Windows for the total physical memory in bytes; 0 means failure.
 */
#include "base/system_memory.h"

#include <windows.h>

namespace zem {

uint64_t PhysicalMemoryBytes() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof(status);
  if (!::GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
}

}  // namespace zem
