// Code-page implementation of text_encoding.h.
#include <windows.h>

#include <vector>

#include "base/text_encoding.h"
#include "base/utf.h"

namespace zem {

std::string CanonicalEncodingName(const std::string& encoding);

namespace {

// The match is exact and case-sensitive, so the name must already be canonical. The result 0 means
// unsupported; it must not reach MultiByteToWideChar, where 0 selects the system's ANSI code page.
UINT CodePageFor(const std::string& name) {
  struct Entry {
    const char* name;
    UINT code_page;
  };
  static const Entry kTable[] = {
      {"gbk", 936},          {"gb18030", 54936},      {"big5", 950},
      {"shift_jis", 932},    {"euc-kr", 949},         {"windows-1252", 1252},
      {"iso-8859-1", 28591}, {"us-ascii", 20127},     {"windows-1251", 1251},
  };
  for (const Entry& e : kTable) {
    if (name == e.name) return e.code_page;
  }
  return 0;
}

}  // namespace

// UTF-8 input is copied without validation. An unsupported encoding or an oversized input leaves
// *out alone, while undecodable bytes leave it empty.
bool ConvertToUtf8(const char* data, size_t size, const std::string& encoding, std::string* out) {
  std::string name = CanonicalEncodingName(encoding);
  if (name == "utf-8") {
    out->assign(data, size);
    return true;
  }
  UINT code_page = CodePageFor(name);
  if (code_page == 0 || size > 0x7FFFFFFF) return false;
  out->clear();
  // MultiByteToWideChar fails on a length of 0, so empty input has to succeed here.
  if (size == 0) return true;
  // This pass only counts wide characters and rejects invalid bytes.
  int n = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, data, static_cast<int>(size),
                                nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, data, static_cast<int>(size), wide.data(), n);
  *out = WideToUtf8(wide);
  return true;
}

}  // namespace zem
