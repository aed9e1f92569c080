#include "package/filter_choice.h"

#include <gtest/gtest.h>

#include <cstring>

#include "package/chunked_lzma_stream.h"
#include "test_util.h"

namespace zem::package {
namespace {

using testing::CallHeavyCode;
using testing::PatternBytes;

// The same function, its calls included, copied to many places between
// other bytes: the displacements repeat, the absolute targets never do.
std::string CopiedCode(size_t size) {
  std::string function;
  for (int i = 0; i < 8; ++i) {
    function.append("\x55\x48\x89\xE5\x48\x83\xEC\x20", 8);
    const int32_t rel = 0x300 + i * 0x11;
    function.push_back('\xE8');
    function.append(reinterpret_cast<const char*>(&rel), 4);
  }
  const std::string filler = PatternBytes(size, 9);
  std::string out;
  for (size_t at = 0; out.size() < size; at += 40) {
    out += function;
    out.append(filler, at % (filler.size() - 40), 40);
  }
  out.resize(size);
  return out;
}

size_t EncodedSize(const std::string& bytes, bool x86_filter) {
  std::vector<uint8_t> block;
  std::string error;
  EXPECT_TRUE(EncodeBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), x86_filter, &block,
                          &error))
      << error;
  return block.size();
}

const char* Name(FilterChoice choice) {
  switch (choice) {
    case FilterChoice::kPlain: return "plain";
    case FilterChoice::kX86: return "x86";
    case FilterChoice::kTryBoth: return "both";
  }
  return "?";
}

// Where the census decides, the way it picks is the one that gives the
// smaller block.
TEST(FilterChoice, TheCensusPicksTheSmallerWay) {
  struct Case {
    const char* what;
    std::string bytes;
    FilterChoice choice;
  } cases[] = {
      {"calls to a few functions", CallHeavyCode(300000), FilterChoice::kX86},
      {"one function copied to many places", CopiedCode(300000), FilterChoice::kPlain},
  };
  for (const Case& c : cases) {
    FilterChoice choice = FilterChoice::kTryBoth;
    ASSERT_TRUE(ChooseFilterForSlice(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &choice))
        << c.what;
    EXPECT_STREQ(Name(choice), Name(c.choice)) << c.what;
    const size_t plain = EncodedSize(c.bytes, false);
    const size_t filtered = EncodedSize(c.bytes, true);
    EXPECT_EQ(filtered < plain, c.choice == FilterChoice::kX86) << c.what << ": " << filtered << " vs " << plain;
  }
}

// The balance of repeats against the places the filter rewrites: clear
// either way, too small to tell, or too few places to matter.
TEST(FilterChoice, ChoiceFollowsTheBalanceOfRepeats) {
  struct Case {
    uint64_t bytes, sites, absolute, relative;
    FilterChoice choice;
  } cases[] = {
      {1000000, 1600, 900, 100, FilterChoice::kX86},
      {1000000, 1600, 400, 200, FilterChoice::kX86},      // ahead by exactly 1/8 of the sites
      {1000000, 1600, 399, 200, FilterChoice::kTryBoth},
      {1000000, 1600, 900, 900, FilterChoice::kTryBoth},
      {1000000, 1600, 201, 300, FilterChoice::kTryBoth},
      {1000000, 1600, 200, 300, FilterChoice::kPlain},    // behind by exactly 1/16
      {1000000, 1600, 500, 1300, FilterChoice::kPlain},
      {1000000, 15, 15, 0, FilterChoice::kPlain},         // fewer than one site in 64 KiB
      {0, 0, 0, 0, FilterChoice::kPlain},
  };
  for (const Case& c : cases) {
    X86CallCensus census;
    census.bytes = c.bytes;
    census.sites = c.sites;
    census.absolute_repeats = c.absolute;
    census.relative_repeats = c.relative;
    EXPECT_STREQ(Name(ChooseFilter(census)), Name(c.choice))
        << c.sites << " sites, " << c.absolute << " absolute, " << c.relative << " relative";
  }
}

// The census reads a slice in pieces of 1 MiB; a call that straddles two
// pieces counts once, as in one buffer, and the count is the same however
// the slice lies in memory.
TEST(FilterChoice, ACallAcrossTwoPiecesCountsOnce) {
  constexpr size_t kPiece = 1 << 20;
  for (size_t back : {6, 5, 4, 3, 2, 1}) {
    std::string bytes(2 * kPiece + 100, '\x90');
    const size_t at = kPiece - back;
    std::memcpy(&bytes[at], "\xE8\x10\x00\x00\x00", 5);
    std::memcpy(&bytes[at + 100], "\xE8\xAC\xFF\xFF\xFF", 5);  // the same target
    X86CallCensus census;
    std::string error;
    ASSERT_TRUE(TakeX86CallCensus(
        bytes.size(),
        [&](uint64_t offset, uint8_t* buffer, size_t size) {
          EXPECT_LE(size, kPiece);
          std::memcpy(buffer, bytes.data() + offset, size);
          return true;
        },
        &census, &error))
        << error;
    EXPECT_EQ(census.sites, 2u) << back;
    EXPECT_EQ(census.absolute_repeats, 1u) << back;
    EXPECT_EQ(census.relative_repeats, 0u) << back;
    EXPECT_EQ(census.bytes, bytes.size());
  }
  X86CallCensus census;
  std::string error;
  EXPECT_FALSE(TakeX86CallCensus(100, [](uint64_t, uint8_t*, size_t) { return false; }, &census, &error));
  EXPECT_EQ(error, "reading the input failed");
}

}  // namespace
}  // namespace zem::package
