// SHA-256 with the processor's SHA extensions (x86 and x86-64), for
// hashing large buffers fast: the installer's check of its own packages
// hashes the whole product (tens of MB) before anything else can happen.
// Where the processor (or the build's target) has no such instructions,
// nothing is hashed and the caller takes its other way.
//
// Thread-safe; no state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zem {

using Sha256Value = std::array<uint8_t, 32>;

// Whether this processor has the SHA extensions (with SSSE3 and SSE4.1).
bool HasSha256Instructions();

// The SHA-256 of |size| bytes at |data| into |*digest|. False, with
// |*digest| untouched, when HasSha256Instructions() is false.
[[nodiscard]] bool Sha256WithInstructions(const void* data, size_t size, Sha256Value* digest);

}  // namespace zem
