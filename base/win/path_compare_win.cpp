/*
 * Compares two paths by ordinal value, ignoring case and independent of locale; differing lengths
 * settle it at once.
 */
#include "base/path_compare.h"

#include <windows.h>

namespace zem {

bool PathsEqual(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace zem
