// JsonWriter: JSON text written value by value, for the files deployment
// tools read (the run report, the dry run's plan). Objects and arrays nest;
// the writer puts the commas, one member or element a line, indented by
// two blanks a level, and a newline at the end of the outermost value.
//
// Strings are wide strings (UTF-16 on Windows, UTF-32 elsewhere) or UTF-16
// code units, written as UTF-8: '"' and '\' escaped, control characters as
// \b \f \n \r \t or \u00XX, everything else as its UTF-8 bytes (CJK
// included); a surrogate pair is one code point, a lone surrogate becomes
// U+FFFD, so the text is always valid UTF-8 and valid JSON.
//
// The caller keeps the structure right (a Key before each member's value,
// every Begin matched by its End); the writer does not check it.
//
// Portable; no Win32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zem {

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the object being written.
  void Key(const char* name);
  void String(const std::wstring& text);
  void String(const std::u16string& text);
  // |text| is ASCII (names the program chose).
  void String(const char* text);
  void Number(int64_t value);
  void Unsigned(uint64_t value);
  void Bool(bool value);
  void Null();

  // The text so far; whole once every object and array has ended.
  const std::string& text() const { return text_; }

 private:
  // Before a value or a key: the comma after the previous one and the
  // line's indent; nothing for a member's value (it follows its key).
  void BeforeItem();
  void Open(char bracket);
  void Close(char bracket);

  std::string text_;
  // One entry a level being written: whether it holds an item yet.
  std::vector<bool> has_items_;
  bool after_key_ = false;
};

// |text| as a quoted JSON string (the escaping above).
std::string JsonQuoted(const std::wstring& text);
std::string JsonQuoted(const std::u16string& text);

}  // namespace zem
