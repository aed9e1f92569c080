// What the machine has, for plans that should follow it.
#pragma once

#include <cstdint>

namespace zem {

// The machine's physical memory in bytes; 0 when it cannot be read.
uint64_t PhysicalMemoryBytes();

}  // namespace zem
