/*
 * Multiplies the physical page count by the page size, both from sysconf, which answers -1 on
 * failure.
 */
#include "base/system_memory.h"

#include <unistd.h>

namespace zem {

uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  // Widened first, so a 32-bit long cannot overflow.
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

}  // namespace zem
