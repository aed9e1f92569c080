// UTF-8 <-> wide string conversion.
//
// Wide strings are UTF-16 on Windows and UTF-32 elsewhere; both directions
// handle either width. Invalid input sequences become U+FFFD; neither
// function fails.
#pragma once

#include <string>

namespace zem {

std::wstring Utf8ToWide(const std::string& utf8);
std::wstring Utf8ToWide(const char* data, size_t size);
std::string WideToUtf8(const std::wstring& wide);
// Appends the UTF-8 bytes of the code point |cp| (at most U+10FFFF; the
// caller has replaced surrogates and invalid values) to |*out|.
void AppendUtf8(std::string* out, char32_t cp);

}  // namespace zem
