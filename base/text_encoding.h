// Conversion of text in a named legacy encoding to UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace zem {

// Converts |size| bytes in |encoding| (an XML encoding name such as
// "gb2312", "GBK", "utf-8"; compared without letter case) to UTF-8. The
// GB2312 family is read as code page 936 (GBK), its superset, as Windows
// does. False for an unknown encoding or bytes that are not valid in it.
bool ConvertToUtf8(const char* data, size_t size, const std::string& encoding, std::string* out);

}  // namespace zem
