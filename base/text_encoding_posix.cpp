// iconv implementation of text_encoding.h.
#include <errno.h>
#include <iconv.h>

#include "base/text_encoding.h"

namespace zem {

// Not declared in text_encoding.h, so this must match the definition in text_encoding_common.cpp.
std::string CanonicalEncodingName(const std::string& encoding);

bool ConvertToUtf8(const char* data, size_t size, const std::string& encoding, std::string* out) {
  std::string name = CanonicalEncodingName(encoding);
  if (name == "utf-8") {
    out->assign(data, size);
    return true;
  }
  if (name == "gbk") name = "CP936";
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  char* in = const_cast<char*>(data);
  size_t in_left = size;
  char buffer[4096];
  bool ok = true;
  // Each iconv call moves |in| and |in_left| past what it converted. E2BIG only means the buffer
  // is full: its bytes are appended and the next round goes on from there. Other errors end the
  // loop, with the text converted so far left in |*out|.
  while (in_left > 0) {
    char* next = buffer;
    size_t out_left = sizeof buffer;
    size_t rc = iconv(cd, &in, &in_left, &next, &out_left);
    out->append(buffer, static_cast<size_t>(next - buffer));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

}  // namespace zem
