/*
 * Checks the text form of a named call by writing calls out and reading them back. The text starts
 * with six hex digits giving the number of UTF-16 code units after them. Then come two digits for
 * the name's length, the name, two flag digits, sixteen target digits if the flag is not zero, and
 * the arguments, each a six-digit length and its text, until the total is used up. The target form
 * changes only how the sixteen digits are read and written. Refused input must leave the outputs
 * as they were.
 */
#include "ui/named_call.h"

#include <gtest/gtest.h>

#include <string>

namespace zem::ui {
namespace {

std::string Narrow(const std::u16string& text) {  // for failure messages only
  std::string out;
  // Works by code unit, so a character outside the basic plane shows as two question marks.
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Leaves the target unset, so these calls are written with the flag 00 and no target digits.
NamedCall Call(std::u16string name, std::vector<std::u16string> args = {}) {
  NamedCall call;
  call.name = std::move(name);
  call.args = std::move(args);
  return call;
}

// The target is 64 bits wide whatever the form, which lets a test hand the 32-bit form an address
// it has no room for.
NamedCall CallWithTarget(std::u16string name, uint64_t target,
                         std::vector<std::u16string> args = {}) {
  NamedCall call = Call(std::move(name), std::move(args));
  call.has_target = true;
  call.target = target;
  return call;
}

// Text forms without a target are the same in both target forms.
TEST(NamedCall, SerializesToTheDocumentedTextForm) {
  // The total leaves out its own six digits. For "Bind" with "ab" it is 2 + 4 + 2 + 6 + 2 = 16,
  // written 000010, and the whole text is 22 code units long. In the NOSHOW row the argument's
  // length is 7 because the last character takes a surrogate pair.
  struct Case {
    const char* what;
    NamedCall call;
    std::u16string text;
  } cases[] = {
      {"one argument", Call(u"Bind", {u"ab"}), u"00001004Bind00000002ab"},
      {"empty call", Call(u""), u"0000040000"},
      {"absent arguments travel as empty texts", Call(u"X", {u"", u"a", u""}),
       u"00001801X00000000000001a000000"},
      {"lengths count UTF-16 code units", Call(u"NOSHOW", {u"C:\\安装\U0001F600"}),
       u"00001706NOSHOW00000007C:\\安装\U0001F600"},
      {"upper-case digits", Call(std::u16string(0xAB, u'n')),
       u"0000AFAB" + std::u16string(0xAB, u'n') + u"00"},
  };
  for (TargetForm form : {TargetForm::k32, TargetForm::k64}) {
    for (const Case& c : cases) {
      std::u16string text;
      ASSERT_EQ(SerializeNamedCall(c.call, &text, form), NamedCallStatus::kOk) << c.what;
      EXPECT_EQ(text, c.text) << c.what << ": " << Narrow(text);

      // Reads the expected text rather than the one just written, so the parser is checked against
      // the fixed form and not merely against the serializer.
      NamedCall parsed;
      size_t consumed = 0;
      ASSERT_EQ(ParseNamedCall(c.text, &parsed, &consumed, form), NamedCallStatus::kOk)
          << c.what;
      EXPECT_EQ(parsed, c.call) << c.what;
      EXPECT_EQ(consumed, c.text.size()) << c.what;
    }
  }
}

TEST(NamedCall, AbsentArgumentsCountAsArguments) {
  NamedCall parsed;
  // The output for the consumed length may be null when the caller has no use for it.
  ASSERT_EQ(ParseNamedCall(u"00001801X00000000000001a000000", &parsed, nullptr),
            NamedCallStatus::kOk);
  ASSERT_EQ(parsed.args.size(), 3u);
  EXPECT_EQ(parsed.args[0], u"");
  EXPECT_EQ(parsed.args[1], u"a");
  EXPECT_EQ(parsed.args[2], u"");
}

TEST(NamedCall, TargetTravelsInTheFormOfThePointerSize) {
  // The 32-bit form puts its eight digits first and fills the rest with eight zeros. Both forms
  // thus take sixteen digits, and the same total, 00001E, holds for every row.
  struct Case {
    const char* what;
    TargetForm form;
    uint64_t target;
    std::u16string digits;
  } cases[] = {
      {"32-bit address", TargetForm::k32, 0x12AB34CDu, u"12AB34CD00000000"},
      {"32-bit address with low digits", TargetForm::k32, 0x0000F00Du, u"0000F00D00000000"},
      {"64-bit address", TargetForm::k64, 0x00007FF612AB34C8ull, u"00007FF612AB34C8"},
      {"64-bit address in the low half", TargetForm::k64, 0x12AB34CDu, u"0000000012AB34CD"},
  };
  for (const Case& c : cases) {
    NamedCall call = CallWithTarget(u"Get", c.target, {u"v"});
    std::u16string text;
    ASSERT_EQ(SerializeNamedCall(call, &text, c.form), NamedCallStatus::kOk) << c.what;
    // 6 for "Get" + 2, 18 for the flag and target, 7 for the argument.
    EXPECT_EQ(text, u"00001E03Get10" + c.digits + u"000001v") << c.what << ": " << Narrow(text);

    NamedCall parsed;
    size_t consumed = 0;
    ASSERT_EQ(ParseNamedCall(text, &parsed, &consumed, c.form), NamedCallStatus::kOk) << c.what;
    EXPECT_TRUE(parsed.has_target) << c.what;
    EXPECT_EQ(parsed.target, c.target) << c.what;
    EXPECT_EQ(parsed.args, call.args) << c.what;
    EXPECT_EQ(consumed, text.size()) << c.what;
  }
}

TEST(NamedCall, ThirtyTwoBitFormReadsTheFirstEightDigitsOnly) {
  NamedCall parsed;
  // The flag here is 10, and the digits after it are 12345678ABCDEF01. The 32-bit form takes the
  // first half as the address; the second half need not be zero.
  ASSERT_EQ(ParseNamedCall(u"000014001012345678ABCDEF01", &parsed, nullptr, TargetForm::k32),
            NamedCallStatus::kOk);
  EXPECT_TRUE(parsed.has_target);
  EXPECT_EQ(parsed.target, 0x12345678u);

  ASSERT_EQ(ParseNamedCall(u"000014001012345678ABCDEF01", &parsed, nullptr, TargetForm::k64),
            NamedCallStatus::kOk);
  EXPECT_EQ(parsed.target, 0x12345678ABCDEF01ull);
}

TEST(NamedCall, AnyNonZeroFlagAnnouncesATarget) {
  NamedCall parsed;
  // The flag is 01 here, where the serializer writes 10, so a reader must test for non-zero and
  // not for one value.
  ASSERT_EQ(ParseNamedCall(u"0000140001000000000000002A", &parsed, nullptr, TargetForm::k64),
            NamedCallStatus::kOk);
  EXPECT_TRUE(parsed.has_target);
  EXPECT_EQ(parsed.target, 0x2Au);
  EXPECT_TRUE(parsed.args.empty());
}

TEST(NamedCall, ReportsTheCodeUnitsConsumedAndIgnoresWhatFollows) {
  // The consumed length is the six digits plus the total, which is where a following call would
  // start. In the third row that is 22, the first unit of the second call.
  struct Case {
    std::u16string text;
    size_t consumed;
  } cases[] = {
      {u"0000040000", 10},
      {u"0000040000trailing", 10},
      {u"00001004Bind00000002ab00001004Bind00000002ab", 22},
      {u"00001004Bind00000002abZZZZ", 22},
  };
  for (const Case& c : cases) {
    NamedCall parsed;
    size_t consumed = 12345;
    ASSERT_EQ(ParseNamedCall(c.text, &parsed, &consumed), NamedCallStatus::kOk) << Narrow(c.text);
    EXPECT_EQ(consumed, c.consumed) << Narrow(c.text);
  }
}

TEST(NamedCall, RejectsMalformedTextsAndLeavesTheOutputsAlone) {
  // Each row breaks one rule on digits or bounds. The total limits the fields even when the text
  // goes on: in the last row it is 7, name length and flag take 4, and the 3 left cannot hold a
  // six-digit length, though the digits are there.
  struct Case {
    const char* what;
    std::u16string text;
  } cases[] = {
      {"empty text", u""},
      {"total cut short", u"00001"},
      {"lower-case digit in the total", u"00001a01X00000000000001a000000"},
      {"space in the total", u" 00004 0000"},
      {"sign in the total", u"+000040000"},
      {"letter beyond F", u"00000G0000"},
      {"bad digit in the name length", u"0000040X00"},
      {"bad digit in the flag", u"00000400 0"},
      {"bad digit in the target", u"000014001000000000000000G0"},
      {"bad digit in an argument length", u"00000B0000x00001a"},
      {"non-ASCII digit", u"00000４0000"},
      {"total past the end of the text", u"00001104Bind00000002ab"},
      {"total far past the end", u"FFFFFF04Bind"},
      {"name past the total", u"00000405Bind00"},
      {"name past the text", u"00000220Bi"},
      {"flag missing", u"00000200"},
      {"target past the total", u"000010001000000000000000"},
      {"argument length past the total", u"00000500000"},
      {"argument text past the total", u"00001004Bind00000003ab"},
      {"argument text past the text", u"00001104Bind00000003ab"},
      {"total ends inside an argument length", u"0000070000000001a"},
  };
  // Both forms must refuse every row. The bad target digit lies in the second half, so the 32-bit
  // form has to check even the digits it does not use for the address.
  for (TargetForm form : {TargetForm::k32, TargetForm::k64}) {
    for (const Case& c : cases) {
      // Filled with recognisable values first, so that a parser storing fields before it has
      // checked the whole text would be caught.
      NamedCall parsed = Call(u"untouched", {u"x"});
      size_t consumed = 77;
      EXPECT_EQ(ParseNamedCall(c.text, &parsed, &consumed, form),
                NamedCallStatus::kInvalidArgument)
          << c.what;
      EXPECT_EQ(parsed, Call(u"untouched", {u"x"})) << c.what;
      EXPECT_EQ(consumed, 77u) << c.what;
    }
  }
}

TEST(NamedCall, RejectsANullText) {
  NamedCall parsed;
  size_t consumed = 5;
  // The length of 10 claims text that is not there, so the pointer itself must be checked before
  // any reading.
  EXPECT_EQ(ParseNamedCall(nullptr, 10, &parsed, &consumed), NamedCallStatus::kInvalidArgument);
  EXPECT_EQ(consumed, 5u);
}

TEST(NamedCall, RefusesWhatTheFieldsCannotCarry) {
  // The limits are 255 for a name and 0xFFFFFF for an argument or the total. In the third row each
  // argument fits its own field, but together they already make 0x1000000 units before the lengths
  // are added.
  struct Case {
    const char* what;
    NamedCall call;
    TargetForm form;
  } cases[] = {
      {"name of 256 code units", Call(std::u16string(256, u'n')), TargetForm::k64},
      {"argument above the length field", Call(u"a", {std::u16string(0x1000000, u'x')}),
       TargetForm::k64},
      {"total above its field", Call(u"a", {std::u16string(0x800000, u'x'),
                                          std::u16string(0x800000, u'y')}),
       TargetForm::k64},
      {"64-bit address in the 32-bit form", CallWithTarget(u"a", 0x100000000ull),
       TargetForm::k32},
  };
  for (const Case& c : cases) {
    std::u16string text = u"before";
    EXPECT_EQ(SerializeNamedCall(c.call, &text, c.form), NamedCallStatus::kNotRepresentable)
        << c.what;
    EXPECT_EQ(text, u"before") << c.what;
  }

  // The largest name still fits.
  std::u16string text;
  EXPECT_EQ(SerializeNamedCall(Call(std::u16string(255, u'n')), &text), NamedCallStatus::kOk);
  // The total is 2 + 255 + 2 = 259, written 000103, followed by the name length FF.
  EXPECT_EQ(text.substr(0, 8), u"000103FF");
}

}  // namespace
}  // namespace zem::ui
