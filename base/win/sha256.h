// SHA-256 through the system's cryptography provider (bcrypt.dll, loaded
// from the system folder: base/win/system_library.h): a move-only hasher
// that owns its algorithm provider and hash object.
//
//   Sha256 hash = Sha256::Create();
//   if (!hash || !hash.Update(bytes, size) || !hash.Finish(&digest)) ...
//
// Update takes any size (it feeds the provider in pieces of at most 1 MiB,
// so that a large mapped resource is read page by page as it is hashed).
// After Finish the hasher can be used no more.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/win/scoped_resource.h"

namespace zem::win {

using Sha256Digest = std::array<uint8_t, 32>;

// bcrypt.h's handles are plain pointers; BCRYPT_ALG_HANDLE is closed with
// BCryptCloseAlgorithmProvider, BCRYPT_HASH_HANDLE with BCryptDestroyHash.
struct BcryptAlgorithmTraits {
  using Type = void*;
  static Type Empty() { return nullptr; }
  static void Close(Type handle);
};
struct BcryptHashTraits {
  using Type = void*;
  static Type Empty() { return nullptr; }
  static void Close(Type handle);
};

class Sha256 {
 public:
  // An empty hasher when the provider cannot give one (test with bool).
  static Sha256 Create();

  explicit operator bool() const { return algorithm_.IsValid() && hash_.IsValid(); }

  [[nodiscard]] bool Update(const void* bytes, size_t size);
  [[nodiscard]] bool Finish(Sha256Digest* digest);

 private:
  ScopedResource<BcryptAlgorithmTraits> algorithm_;
  ScopedResource<BcryptHashTraits> hash_;
};

// One call for bytes at hand; false when the provider fails.
[[nodiscard]] bool Sha256Of(const void* bytes, size_t size, Sha256Digest* digest);

// 64 lower-case hex digits.
std::string Sha256Hex(const Sha256Digest& digest);

}  // namespace zem::win
