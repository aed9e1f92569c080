// The text form of a named call: a name, an optional result target and an
// ordered list of text arguments, as pages hand them to one another.
//
// Layout (numbers are upper-case hexadecimal, most significant digit first,
// zero-padded to the width given; every length counts UTF-16 code units):
//
//   total        6   code units after this field
//   name length  2   n
//   name         n
//   target flag  2   "00" no result target, "10" a result target follows
//   target      16   only after a non-zero flag (see TargetForm)
//   per argument:
//     length     6   m
//     text       m
//
// Example: "Bind" with the argument "ab" and no target is
// "00001004Bind00000002ab"; an empty call is "0000040000".
//
// This file is portable: texts are UTF-16 (std::u16string) on every
// platform. The COM object that wraps it (ui/win/dyn_func.h) converts.
// Nothing here throws on bad input; failures are return values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zem::ui {

// How the 16 target digits carry an address.
//   k32: the 8 digits of a 32-bit address, then "00000000". Reading takes
//        the first 8 digits; the last 8 must be digits but are not used.
//   k64: all 16 digits are the address.
// Each build uses the form of its own pointer size (kNativeTargetForm).
enum class TargetForm { k32, k64 };
inline constexpr TargetForm kNativeTargetForm =
    sizeof(void*) == 8 ? TargetForm::k64 : TargetForm::k32;

// Largest values the fields can carry.
inline constexpr size_t kMaxNameLength = 0xFF;
inline constexpr size_t kMaxFieldLength = 0xFFFFFF;  // argument and total

struct NamedCall {
  std::u16string name;
  bool has_target = false;
  uint64_t target = 0;  // meaningful only when has_target
  std::vector<std::u16string> args;

  bool operator==(const NamedCall& other) const {
    return name == other.name && has_target == other.has_target &&
           (!has_target || target == other.target) && args == other.args;
  }
};

enum class NamedCallStatus {
  kOk,
  kInvalidArgument,  // null text, a bad digit, a length past the end
  kNotRepresentable, // serializing: a name or text too long for its field
};

// Writes the text form of |call| to |out| (replacing its content). In the
// k32 form a target above 0xFFFFFFFF is not representable. On failure |out|
// is left unchanged.
NamedCallStatus SerializeNamedCall(const NamedCall& call, std::u16string* out,
                                   TargetForm form = kNativeTargetForm);

// Parses the text form from |text| (|length| code units; a null |text| is
// rejected with kInvalidArgument whatever |length| says). Reads exactly
// the 6 + total code units the total field announces; text after them is
// not looked at. On success |*out| holds the call (replaced, not appended)
// and |*consumed| (when not null) the code units read. On failure |*out|
// and |*consumed| are unchanged.
NamedCallStatus ParseNamedCall(const char16_t* text, size_t length, NamedCall* out,
                               size_t* consumed, TargetForm form = kNativeTargetForm);

inline NamedCallStatus ParseNamedCall(std::u16string_view text, NamedCall* out,
                                      size_t* consumed,
                                      TargetForm form = kNativeTargetForm) {
  // A view of an empty string may carry a null data pointer; that is still
  // an (empty, hence malformed) text, not a null one.
  static constexpr char16_t kEmpty[] = u"";
  return ParseNamedCall(text.data() ? text.data() : kEmpty, text.size(), out,
                        consumed, form);
}

}  // namespace zem::ui
