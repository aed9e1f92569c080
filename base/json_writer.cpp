/*
 * Builds JSON text in one string while a stack with an entry for each open level tracks whether a
 * comma is due. Values, keys and opening brackets go through BeforeItem first, which sets the
 * separator and indent, and then append their own text. Strings are decoded to code points,
 * escaped and written as UTF-8.
 */
#include "base/json_writer.h"

#include "base/utf.h"

namespace zem {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendEscaped(std::string* out, char32_t cp) {
  static const char kHex[] = "0123456789abcdef";
  switch (cp) {
    case U'"': *out += "\\\""; return;
    case U'\\': *out += "\\\\"; return;
    case U'\b': *out += "\\b"; return;
    case U'\f': *out += "\\f"; return;
    case U'\n': *out += "\\n"; return;
    case U'\r': *out += "\\r"; return;
    case U'\t': *out += "\\t"; return;
    default: break;
  }
  if (cp < 0x20) {
    *out += "\\u00";
    out->push_back(kHex[cp >> 4]);
    out->push_back(kHex[cp & 0xF]);
    return;
  }
  AppendUtf8(out, cp);
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code units of either width: UTF-16 pairs are joined; a lone surrogate,
// or a unit past U+10FFFF, is U+FFFD.
template <typename Text>
std::string Quoted(const Text& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (size_t i = 0; i < text.size(); ++i) {
    // Where wchar_t is signed, a negative unit becomes a huge value here and ends up as the
    // replacement below.
    char32_t c = static_cast<char32_t>(text[i]);
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra ++i then skips the low
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) {
      c = kReplacement;
    }
    AppendEscaped(&out, c);
  }
  out.push_back('"');
  return out;
}

}  // namespace

std::string JsonQuoted(const std::wstring& text) { return Quoted(text); }
std::string JsonQuoted(const std::u16string& text) { return Quoted(text); }

void JsonWriter::BeforeItem() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // The outermost value has no level around it, so it gets neither comma nor line break.
  if (has_items_.empty()) return;
  if (has_items_.back()) text_.push_back(',');
  has_items_.back() = true;
  text_.push_back('\n');
  text_.append(2 * has_items_.size(), ' ');
}

void JsonWriter::Open(char bracket) {
  BeforeItem();
  text_.push_back(bracket);
  // Pushed only after BeforeItem, so the bracket itself is indented and separated as an item of
  // the enclosing level.
  has_items_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  // Needs an open level: back() on an empty vector is undefined. The entry is popped before
  // indenting, which lines the bracket up with its opening line; an empty object stays "{}".
  const bool had_items = has_items_.back();
  has_items_.pop_back();
  if (had_items) {
    text_.push_back('\n');
    text_.append(2 * has_items_.size(), ' ');
  }
  text_.push_back(bracket);
  if (has_items_.empty()) text_.push_back('\n');
}

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Key(const char* name) {
  BeforeItem();
  // Widens byte by byte, so |name| has to be ASCII.
  text_ += JsonQuoted(std::u16string(name, name + std::char_traits<char>::length(name)));
  text_ += ": ";
  after_key_ = true;
}

void JsonWriter::String(const std::wstring& text) {
  BeforeItem();
  text_ += JsonQuoted(text);
}

void JsonWriter::String(const std::u16string& text) {
  BeforeItem();
  text_ += JsonQuoted(text);
}

void JsonWriter::String(const char* text) {
  String(std::u16string(text, text + std::char_traits<char>::length(text)));
}

void JsonWriter::Number(int64_t value) {
  BeforeItem();
  text_ += std::to_string(value);
}

void JsonWriter::Unsigned(uint64_t value) {
  BeforeItem();
  text_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeItem();
  text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeItem();
  text_ += "null";
}

}  // namespace zem
