/*
 * Hashes a buffer with the x86 SHA instructions, or reports that it cannot. Sha256WithInstructions
 * asks the cached processor check first, because Compress uses instructions that fault where they
 * are not supported. It then runs Compress over the whole blocks in place and once more over a
 * padded copy of the rest, both on the same eight state words, so the order of the two calls
 * matters. Builds for other targets or compilers get versions that answer false.
 */
#include "base/sha256_instructions.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZEM_SHA256_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zem {

#if ZEM_SHA256_X86
namespace {

// Aligned to 16 because Compress loads four constants at a time with _mm_load_si128, which needs
// an aligned address.
alignas(16) constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// A 32-bit Windows thread's stack is only 4-byte aligned, and the SSE
// values this function keeps on its stack need 16: it aligns its own.
#if defined(__i386__)
#define ZEM_SHA256_ALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define ZEM_SHA256_ALIGN_STACK
#endif

// Runs the compression function over |blocks| 64-byte blocks.
__attribute__((target("sha,ssse3,sse4.1"))) ZEM_SHA256_ALIGN_STACK void Compress(uint32_t state[8],
                                                                                 const uint8_t* data,
                                                                                 size_t blocks) {
  // Reverses the bytes in each 32-bit lane, as SHA-256 reads its words big-endian: the bytes 61 62
  // 63 80 become 0x61626380.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The instructions keep the state as ABEF and CDGH.
  __m128i swapped = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
  __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
  // From the high lane down, |swapped| holds C D A B and |state1| E F G H. This joins A B with E
  // F; the blend after it joins C D with G H and must come second, since it overwrites |state1|.
  __m128i state0 = _mm_alignr_epi8(swapped, state1, 8);
  state1 = _mm_blend_epi16(state1, swapped, 0xF0);
  for (; blocks > 0; --blocks, data += 64) {
    // Kept for the additions after the 64 rounds, which chain each block to the one before.
    const __m128i abef = state0;
    const __m128i cdgh = state1;
    __m128i words[16];  // the message schedule, four words each
    for (int i = 0; i < 16; ++i) {
      if (i < 4) {
        words[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byte_swap);
      } else {
        // Words 16 and up come from the four vectors before them. For i = 4, msg1 combines words 0
        // to 4, the alignr picks words 9 to 12 (seven back), and msg2 adds the part that depends
        // on the words two back.
        const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(words[i - 4], words[i - 3]),
                                              _mm_alignr_epi8(words[i - 1], words[i - 2], 4));
        words[i] = _mm_sha256msg2_epu32(partial, words[i - 1]);
      }
      __m128i message =
          _mm_add_epi32(words[i], _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[4 * i])));
      // Each instruction does two rounds with the low two lanes of |message|, so the shuffle
      // brings the upper two down for the second. After two rounds the old ABEF serves as the new
      // CDGH, which is why the results go to |state1| and |state0| in turn.
      state1 = _mm_sha256rnds2_epu32(state1, state0, message);
      message = _mm_shuffle_epi32(message, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, message);
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
  }
  // Undoes the lane order made at the start, so that |state| again holds A to H in memory order
  // for the next call.
  swapped = _mm_shuffle_epi32(state0, 0x1B);
  state1 = _mm_shuffle_epi32(state1, 0xB1);
  state0 = _mm_blend_epi16(swapped, state1, 0xF0);
  state1 = _mm_alignr_epi8(state1, swapped, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

bool DetectSha256Instructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  // The leaf 1 bits are taken now because the query of leaf 7 overwrites the same variables.
  const bool ssse3 = (c & (1u << 9)) != 0;
  const bool sse41 = (c & (1u << 19)) != 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = (b & (1u << 29)) != 0;
  return ssse3 && sse41 && sha;
}

}  // namespace

bool HasSha256Instructions() {
  static const bool has = DetectSha256Instructions();
  return has;
}

bool Sha256WithInstructions(const void* data, size_t size, Sha256Value* digest) {
  if (!HasSha256Instructions()) return false;
  uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* bytes = static_cast<const uint8_t*>(data);
  const size_t whole = size / 64;
  Compress(state, bytes, whole);
  // The last bytes, the 0x80 mark, zeros and the length in bits (big-endian).
  uint8_t tail[128] = {};
  const size_t left = size % 64;
  std::memcpy(tail, bytes + whole * 64, left);
  tail[left] = 0x80;
  // The mark and the length need 9 bytes: 55 left over bytes still fit one block (55 + 1 + 8 =
  // 64), while 56 need a second.
  const size_t tail_size = left < 56 ? 64 : 128;
  const uint64_t bits = static_cast<uint64_t>(size) * 8;
  for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  Compress(state, tail, tail_size / 64);
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) (*digest)[4 * i + j] = static_cast<uint8_t>(state[i] >> (24 - 8 * j));
  }
  return true;
}

#else

bool HasSha256Instructions() { return false; }

bool Sha256WithInstructions(const void*, size_t, Sha256Value*) { return false; }

#endif

}  // namespace zem
