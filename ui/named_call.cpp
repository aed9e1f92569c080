/*
 * Turns a NamedCall into one string of fixed-width hex fields and raw text, and back again. The
 * writer checks all sizes before it builds anything, because the hex helper would silently cut a
 * value too wide for its field. The reader moves one position through the text, bounded first by
 * the text length and then by the end that the total announces. Both build a local result and move
 * it to the caller only on success.
 */
#include "ui/named_call.h"

namespace zem::ui {
namespace {

constexpr size_t kTotalWidth = 6;
constexpr size_t kNameLengthWidth = 2;
constexpr size_t kFlagWidth = 2;
constexpr size_t kTargetWidth = 16;
constexpr size_t kArgLengthWidth = 6;

// Digits above |width| are dropped without notice, so callers check the range first. 0x1A with
// width 4 gives "001A".
void AppendHex(std::u16string* out, uint64_t value, size_t width) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (size_t i = width; i-- > 0;) {
    out->push_back(kDigits[(value >> (4 * i)) & 0xF]);
  }
}

// Reads |width| hexadecimal digits ("0"-"9", "A"-"F") at |*pos|, bounded by
// |end|; advances |*pos| on success.
bool ReadHex(const char16_t* text, size_t end, size_t* pos, size_t width,
             uint64_t* value) {
  // Compares what is left instead of adding to |*pos|, which could wrap. The subtraction relies on
  // |*pos| never passing |end|, which each successful read preserves.
  if (end - *pos < width) return false;
  uint64_t result = 0;
  for (size_t i = 0; i < width; ++i) {
    char16_t c = text[*pos + i];
    unsigned digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      return false;
    }
    // The widest field has 16 digits, which exactly fill the 64 bits.
    result = (result << 4) | digit;
  }
  *pos += width;
  *value = result;
  return true;
}

// A length of 0 succeeds and yields an empty string, so empty names and arguments survive a round
// trip.
bool ReadText(const char16_t* text, size_t end, size_t* pos, size_t length,
              std::u16string* out) {
  if (end - *pos < length) return false;
  out->assign(text + *pos, length);
  *pos += length;
  return true;
}

}  // namespace

NamedCallStatus SerializeNamedCall(const NamedCall& call, std::u16string* out,
                                   TargetForm form) {
  if (call.name.size() > kMaxNameLength) return NamedCallStatus::kNotRepresentable;
  if (call.has_target && form == TargetForm::k32 && call.target > 0xFFFFFFFFull) {
    return NamedCallStatus::kNotRepresentable;
  }
  // Sum in 64 bits and check each step, so that no overflow can hide a
  // total above the field's range.
  uint64_t total = kNameLengthWidth + call.name.size() + kFlagWidth +
                   (call.has_target ? kTargetWidth : 0);
  for (const std::u16string& arg : call.args) {
    if (arg.size() > kMaxFieldLength) return NamedCallStatus::kNotRepresentable;
    // "Bind" with "ab" and no target: 2 + 4 + 2 = 8, then 6 + 2 more gives 16, written as
    // "000010".
    total += kArgLengthWidth + arg.size();
    if (total > kMaxFieldLength) return NamedCallStatus::kNotRepresentable;
  }
  if (total > kMaxFieldLength) return NamedCallStatus::kNotRepresentable;

  std::u16string text;
  text.reserve(kTotalWidth + static_cast<size_t>(total));
  AppendHex(&text, total, kTotalWidth);
  AppendHex(&text, call.name.size(), kNameLengthWidth);
  text += call.name;
  if (call.has_target) {
    text += u"10";
    if (form == TargetForm::k32) {
      // Target 0x12345678 becomes "1234567800000000".
      AppendHex(&text, call.target, 8);
      text += u"00000000";
    } else {
      AppendHex(&text, call.target, kTargetWidth);
    }
  } else {
    text += u"00";
  }
  for (const std::u16string& arg : call.args) {
    AppendHex(&text, arg.size(), kArgLengthWidth);
    text += arg;
  }
  *out = std::move(text);
  return NamedCallStatus::kOk;
}

NamedCallStatus ParseNamedCall(const char16_t* text, size_t length, NamedCall* out,
                               size_t* consumed, TargetForm form) {
  if (!text || !out) return NamedCallStatus::kInvalidArgument;
  constexpr NamedCallStatus kBad = NamedCallStatus::kInvalidArgument;

  size_t pos = 0;
  uint64_t total = 0;
  if (!ReadHex(text, length, &pos, kTotalWidth, &total)) return kBad;
  if (total > length - pos) return kBad;  // the announced end lies past the text
  const size_t end = pos + static_cast<size_t>(total);

  NamedCall call;
  uint64_t name_length = 0;
  if (!ReadHex(text, end, &pos, kNameLengthWidth, &name_length)) return kBad;
  if (!ReadText(text, end, &pos, static_cast<size_t>(name_length), &call.name)) return kBad;

  uint64_t flag = 0;
  if (!ReadHex(text, end, &pos, kFlagWidth, &flag)) return kBad;
  // Any non-zero flag announces a target: "01" is read just like "10".
  if (flag != 0) {
    // Remembers where the target starts, since the full read below moves |pos| past all 16 digits.
    size_t target_pos = pos;
    uint64_t target = 0;
    if (!ReadHex(text, end, &pos, kTargetWidth, &target)) return kBad;
    if (form == TargetForm::k32) {
      // The address is in the first 8 digits; the rest is padding.
      ReadHex(text, end, &target_pos, 8, &target);
    }
    call.has_target = true;
    call.target = target;
  }

  // No argument count is stored; the list ends exactly at |end|. One to five stray units there
  // fail as an incomplete length field.
  while (pos < end) {
    uint64_t arg_length = 0;
    if (!ReadHex(text, end, &pos, kArgLengthWidth, &arg_length)) return kBad;
    std::u16string arg;
    if (!ReadText(text, end, &pos, static_cast<size_t>(arg_length), &arg)) return kBad;
    call.args.push_back(std::move(arg));
  }

  *out = std::move(call);
  if (consumed) *consumed = pos;
  return NamedCallStatus::kOk;
}

}  // namespace zem::ui
