#include "package/filter_choice.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace zem::package {
namespace {

constexpr size_t kCensusPiece = 1 << 20;
// Each table remembers the last place of 2^18 values (2 MiB).
constexpr unsigned kTableBits = 18;
constexpr size_t kTableEntries = size_t{1} << kTableBits;
constexpr size_t kEntryBytes = 8;  // value, then place + 1 (0: empty)
// How far back the encoder finds a repeat: its dictionary.
constexpr uint64_t kReach = uint64_t{1} << 25;

// A direct-mapped table of the last place each value was seen.
class RepeatTable {
 public:
  explicit RepeatTable(uint8_t* entries) : entries_(entries) {}

  // True when |value| was last seen within reach of |place|; remembers
  // |place| as its last one either way.
  bool SeenWithinReach(uint32_t value, uint32_t place) {
    uint8_t* entry = entries_ + static_cast<size_t>((value * 2654435761u) >> (32 - kTableBits)) * kEntryBytes;
    uint32_t stored_value, stored_place;
    std::memcpy(&stored_value, entry, 4);
    std::memcpy(&stored_place, entry + 4, 4);
    const bool seen = stored_place != 0 && stored_value == value && place + 1 - stored_place <= kReach;
    const uint32_t next = place + 1;
    std::memcpy(entry, &value, 4);
    std::memcpy(entry + 4, &next, 4);
    return seen;
  }

 private:
  uint8_t* entries_;
};

}  // namespace

bool TakeX86CallCensus(uint64_t size, const SliceReader& read, X86CallCensus* census,
                       std::string* error, CodecResources& resources) {
  *census = X86CallCensus();
  if (size > UINT32_MAX - 5) {
    if (error) *error = "slice too large for a census";
    return false;
  }
  std::unique_ptr<uint8_t[]> piece = resources.AllocateBuffer(kCensusPiece);
  std::unique_ptr<uint8_t[]> tables = resources.AllocateBuffer(2 * kTableEntries * kEntryBytes);
  if (!piece || !tables) {
    if (error) *error = "out of memory";
    return false;
  }
  std::memset(tables.get(), 0, 2 * kTableEntries * kEntryBytes);
  RepeatTable absolute(tables.get());
  RepeatTable relative(tables.get() + kTableEntries * kEntryBytes);
  // Each piece starts where the scan of the one before stopped, so a site
  // across two pieces is judged as in one buffer: the census does not
  // depend on how the slice is read.
  uint64_t at = 0;
  while (at < size) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kCensusPiece, size - at));
    if (!read(at, piece.get(), length)) {
      if (error) *error = "reading the input failed";
      return false;
    }
    const uint8_t* p = piece.get();
    size_t i = 0;
    while (i + 5 <= length) {
      if ((p[i] & 0xFE) != 0xE8 || (p[i + 4] != 0x00 && p[i + 4] != 0xFF)) {
        ++i;
        continue;
      }
      const uint32_t place = static_cast<uint32_t>(at + i);
      const uint32_t displacement = static_cast<uint32_t>(p[i + 1]) | static_cast<uint32_t>(p[i + 2]) << 8 |
                                    static_cast<uint32_t>(p[i + 3]) << 16 | static_cast<uint32_t>(p[i + 4]) << 24;
      ++census->sites;
      if (absolute.SeenWithinReach(displacement + place + 5, place)) ++census->absolute_repeats;
      if (relative.SeenWithinReach(displacement, place)) ++census->relative_repeats;
      i += 5;  // the filter skips the operand too
    }
    if (at + length == size) break;  // fewer than five bytes left: no site
    at += i;
  }
  census->bytes = size;
  return true;
}

FilterChoice ChooseFilter(const X86CallCensus& census) {
  // Fewer than one site in 64 KiB: the filter has next to nothing to
  // change, and the unfiltered block wins a tie.
  if (census.sites == 0 || census.sites * 65536 < census.bytes) return FilterChoice::kPlain;
  const int64_t balance = static_cast<int64_t>(census.absolute_repeats) -
                          static_cast<int64_t>(census.relative_repeats);
  const int64_t sites = static_cast<int64_t>(census.sites);
  if (balance * 8 >= sites) return FilterChoice::kX86;      // absolute repeats ahead by 1/8 of the sites
  if (-balance * 16 >= sites) return FilterChoice::kPlain;  // relative repeats ahead by 1/16
  return FilterChoice::kTryBoth;
}

bool ChooseFilterForSlice(const uint8_t* data, size_t size, FilterChoice* choice,
                          CodecResources& resources) {
  X86CallCensus census;
  const SliceReader from_memory = [data](uint64_t offset, uint8_t* buffer, size_t n) {
    std::memcpy(buffer, data + offset, n);
    return true;
  };
  if (!TakeX86CallCensus(size, from_memory, &census, nullptr, resources)) return false;
  *choice = ChooseFilter(census);
  return true;
}

}  // namespace zem::package
