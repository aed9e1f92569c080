#include "system/install_marker.h"

#include <windows.h>

#include "base/file.h"
#include "base/utf.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/folder_security.h"
#include "system/install_folder.h"
#include "system/program_files.h"

namespace zem::system {
namespace {

// The marker's text is at most a path.
constexpr size_t kMaxMarkerBytes = 4 * 32768;

std::wstring MarkerPath(const std::wstring& folder) { return folder + L"\\" + kInstallMarkerName; }

}  // namespace

bool WriteInstallMarker(const std::wstring& folder) {
  const std::wstring absolute = AbsoluteFolderPath(folder);
  if (absolute.empty()) return false;
  const std::wstring path = MarkerPath(folder);
  // Whatever has the name now goes first (a link goes itself, never its
  // target), and the marker is made new: never written through a file or
  // link that someone else put there.
  ::DeleteFileW(path.c_str());
  win::ScopedHandleOrInvalid file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.IsValid()) {
    win::TraceLastError(__func__, path + L": not written");
    return false;
  }
  const std::string text = WideToUtf8(absolute);
  DWORD written = 0;
  if (!::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    win::TraceLastError(__func__, path + L": write failed");
    return false;
  }
  const bool ok = written == text.size();
  win::Trace(__func__, path + (ok ? L": names " + absolute : std::wstring(L": write failed")));
  return ok;
}

bool InstallMarkerNames(const std::wstring& folder) {
  std::string text;
  if (!ReadWholeFile(MarkerPath(folder), &text) || text.empty() || text.size() > kMaxMarkerBytes) return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return IsSameFolder(Utf8ToWide(text), folder);
}

bool IsTrustedInstallMarker(const std::wstring& folder) {
  if (!InstallMarkerNames(folder)) return false;
  if (!IsTrustedCodeFolder(folder)) return false;
  if (IsInsideProgramFiles(folder) || IsAdminOnlyPath(MarkerPath(folder))) return true;
  win::Trace(__func__, MarkerPath(folder) + L": others may have written it; not taken as ours");
  return false;
}

}  // namespace zem::system
