#include "base/win/sha256.h"

#include <algorithm>

#include "base/win/system_library.h"

namespace zem::win {
namespace {

constexpr size_t kPiece = 1 << 20;  // BCryptHashData takes a ULONG size

bool Succeeded(LONG status) { return status >= 0; }

constexpr wchar_t kSha256Algorithm[] = L"SHA256";  // BCRYPT_SHA256_ALGORITHM

}  // namespace

// A handle exists only when the functions were loaded.
void BcryptAlgorithmTraits::Close(Type handle) { Bcrypt().CloseAlgorithmProvider(handle, 0); }

void BcryptHashTraits::Close(Type handle) { Bcrypt().DestroyHash(handle); }

Sha256 Sha256::Create() {
  Sha256 hasher;
  const BcryptFunctions& bcrypt = Bcrypt();
  if (!bcrypt.available) return hasher;
  void* algorithm = nullptr;
  if (!Succeeded(bcrypt.OpenAlgorithmProvider(&algorithm, kSha256Algorithm, nullptr, 0))) {
    return hasher;
  }
  hasher.algorithm_.Reset(algorithm);
  void* hash = nullptr;
  // The provider keeps the hash object itself (no buffer of ours: Vista's
  // providers need one, Windows 7 and later do not).
  if (!Succeeded(bcrypt.CreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
    hasher.algorithm_.Reset();
    return hasher;
  }
  hasher.hash_.Reset(hash);
  return hasher;
}

bool Sha256::Update(const void* bytes, size_t size) {
  if (!*this) return false;
  auto* at = static_cast<UCHAR*>(const_cast<void*>(bytes));  // read only, despite PUCHAR
  while (size > 0) {
    const ULONG piece = static_cast<ULONG>(std::min(size, kPiece));
    if (!Succeeded(Bcrypt().HashData(hash_.Get(), at, piece, 0))) {
      return false;
    }
    at += piece;
    size -= piece;
  }
  return true;
}

bool Sha256::Finish(Sha256Digest* digest) {
  if (!*this) return false;
  const bool done =
      Succeeded(Bcrypt().FinishHash(hash_.Get(), digest->data(), static_cast<ULONG>(digest->size()), 0));
  hash_.Reset();
  algorithm_.Reset();
  return done;
}

bool Sha256Of(const void* bytes, size_t size, Sha256Digest* digest) {
  Sha256 hasher = Sha256::Create();
  return hasher.Update(bytes, size) && hasher.Finish(digest);
}

std::string Sha256Hex(const Sha256Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

}  // namespace zem::win
