// SHA-256 with the processor's SHA extensions against the published
// examples (FIPS 180-2) and digests made elsewhere (Python's hashlib) for
// the lengths where the padding changes shape: a tail that leaves room for
// the length in its block, one that does not, whole blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/sha256_instructions.h"

namespace zem {
namespace {

// Writes each byte as two lower-case digits, the spelling the digests in the table below use, so a
// mismatch prints as readable text.
std::string Hex(const Sha256Value& digest) {
  std::string out;
  // Two digits and the terminating zero that snprintf writes; with less room the second digit
  // would be cut.
  char pair[3];
  for (uint8_t byte : digest) {
    std::snprintf(pair, sizeof(pair), "%02x", byte);
    out += pair;
  }
  return out;
}

// Byte i is i * 7 modulo 251, so byte 35 is 245 and byte 36 wraps to 1. The sequence repeats after
// 251 bytes, which is no multiple of the 64-byte block, so neighbouring blocks differ and a block
// hashed twice or out of order would show. The digests below hold for exactly this formula.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

TEST(Sha256Instructions, MatchesKnownDigests) {
  // GTEST_SKIP returns from the test, so the instructions are not reached on a processor that
  // lacks them.
  if (!HasSha256Instructions()) GTEST_SKIP() << "this processor has no SHA extensions";
  struct Case {
    std::string message;
    const char* digest;
  };
  // Padding adds one marker byte and an eight-byte length. 55 bytes just fill a block (55 + 1 + 8
  // = 64) and 56 need a second one; 119 and 120 are the same edge one block later.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {Pattern(55), "8af594de0e003fdee5c8bb088216c824349b4137070f559574f4a4bddd27b714"},
      {Pattern(56), "db81bc2bfd43620591df192139062da77d4c376f1888ea3d2190bd07c8d901f9"},
      {Pattern(63), "bd535b38bf0d0d1a09d370b7e34b2696cea3767801a45d5611a4aaa6954e8527"},
      {Pattern(64), "292be91abe8c0909fe3d26575af5755eee74d23816dc68c3ba41765136967654"},
      {Pattern(65), "ba65aedf7884642499a59ae124894611d986cf429e69f569488048af3a99e25a"},
      {Pattern(119), "d367ab298e74477421127b0b448667c37c006c636f5738f081c39388756e5fad"},
      {Pattern(120), "be7beb9c82089eb08da8fe6eb30c13b9d56869014e228a8c3eb0fdfe832efab2"},
      {Pattern(127), "770cba7b80c7615a327db5812ccd3f80895d801b587448fcd0b2c1a10f5c88a3"},
      {Pattern(128), "cb5311e1d7aa8e11d6af7081f3ffc3e4efa008c7483a1a791fe170bf37546ba7"},
      {Pattern(1000), "59425e4412e296fc74736673ce067027f384203f59c0d2c3e6be7b13347b3ffc"},
  };
  for (const Case& c : cases) {
    Sha256Value digest{};
    ASSERT_TRUE(Sha256WithInstructions(c.message.data(), c.message.size(), &digest));
    EXPECT_EQ(Hex(digest), c.digest) << c.message.size() << " bytes";
  }
}

}  // namespace
}  // namespace zem
