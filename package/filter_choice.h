// Which way to encode a slice: with the x86 branch-conversion filter or
// without, judged from the slice's bytes in one cheap pass instead of
// compressing it both ways.
//
// The filter rewrites every E8/E9 byte (CALL/JMP rel32) whose 32-bit
// displacement lies within 16 MiB (its top byte 0x00 or 0xFF) into the
// absolute target, position + 5 + displacement. That wins where many calls
// reach the same function from different places: their targets become the
// same four bytes, which LZMA then finds again. It loses where the same code
// stands twice at different places (the same static library in two DLLs, a
// function copied into every module): there the relative form repeats and
// the absolute one does not. The census counts both kinds of repeat among
// the places the filter rewrites, each within the reach of the encoder's
// dictionary; their balance against the number of places decides. Where the
// balance is small the census cannot tell which block comes out smaller,
// and the slice is encoded both ways.
//
// Everything here is integer arithmetic on the bytes alone, so every build
// (32-bit and 64-bit, any compiler) reaches the same choice for the same
// slice, however the slice is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "package/codec_resources.h"

namespace zem::package {

enum class FilterChoice {
  kPlain,    // encode without the filter
  kX86,      // encode with the filter
  kTryBoth,  // encode both ways, keep the smaller block (the unfiltered one on a tie)
};

struct X86CallCensus {
  uint64_t bytes = 0;             // bytes looked at
  uint64_t sites = 0;             // places the filter rewrites
  uint64_t absolute_repeats = 0;  // sites whose absolute target was seen within reach before
  uint64_t relative_repeats = 0;  // sites whose displacement was seen within reach before
};

// Supplies |size| bytes of a slice from |offset| into |buffer|.
using SliceReader = std::function<bool(uint64_t offset, uint8_t* buffer, size_t size)>;

// Takes the census of a slice of |size| bytes read through |read|, in
// pieces. False, with |error| saying which, when |read| fails or
// |resources| refuses a buffer.
[[nodiscard]] bool TakeX86CallCensus(uint64_t size, const SliceReader& read, X86CallCensus* census,
                                     std::string* error,
                                     CodecResources& resources = SystemCodecResources());

// The choice a census calls for.
FilterChoice ChooseFilter(const X86CallCensus& census);

// Census and choice of a slice in memory. False only when |resources|
// refuses a buffer.
[[nodiscard]] bool ChooseFilterForSlice(const uint8_t* data, size_t size, FilterChoice* choice,
                                        CodecResources& resources = SystemCodecResources());

}  // namespace zem::package
