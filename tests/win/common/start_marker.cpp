#include "tests/win/common/start_marker.h"

#include <windows.h>

#include "base/win/scoped_resource.h"

namespace zem::test {

void MarkStarted() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"ZEM_STARTED_FILE", path, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return;
  // Made and closed at once: only its being there counts.
  win::ScopedHandleOrInvalid file(
      ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace zem::test
