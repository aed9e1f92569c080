/*
 * Folds the spellings of an encoding name into one, so a caller need test only "gbk" or "utf-8";
 * other names come back lower-cased.
 */
#include <algorithm>
#include <cctype>
#include <string>

namespace zem {

// Lower-case name with GB2312 mapped onto its superset.
std::string CanonicalEncodingName(const std::string& encoding) {
  std::string name = encoding;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "gb2312" || name == "gbk" || name == "cp936" || name == "x-gbk" ||
      name == "windows-936" || name == "euc-cn") {
    return "gbk";
  }
  if (name == "utf8") return "utf-8";
  return name;
}

}  // namespace zem
