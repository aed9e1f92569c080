#include "app/run_log.h"

#include <windows.h>

#include <string>

#include "base/file_system.h"
#include "base/win/trace.h"
#include "system/nt_file.h"

namespace zem::app {
namespace {

std::wstring ProgramFileName() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"setup";
  return path;
}

// Creates |path| as a new file through its folder opened without links
// and makes it the trace's log.
bool OpenLogFile(const std::wstring& path, bool* link_on_path) {
  *link_on_path = false;
  if (path.empty()) return false;
  system::FileInFolder file;
  if (!system::OpenFileFolder(path, &file, link_on_path)) return false;
  return win::UseTraceLog(system::CreateNewFileIn(file.folder.Get(), file.name, GENERIC_WRITE, FILE_SHARE_READ));
}

}  // namespace

std::wstring OpenRunLog(const LogSwitch& log) {
  if (!log.present) return std::wstring();
  // A switch whose file cannot be read still asks for a log: the default
  // one then tells why the run ended.
  const std::wstring default_log = win::DefaultTraceLogPath(TempFolder(), ProgramFileName());
  const bool named = !log.file.empty() && log.readable;
  bool link = false;
  if (OpenLogFile(named ? log.file : default_log, &link)) return named ? log.file : default_log;
  // A link on the way to the file named: the default log says so, and the
  // run goes on with it.
  bool default_link = false;
  if (named && link && OpenLogFile(default_log, &default_link)) {
    win::Trace(__func__, log.file + L": a link stands on the path: no log written there; this is the run's log");
    return default_log;
  }
  return std::wstring();
}

std::wstring EarlierUninstallerLog(const std::wstring& installer_log) {
  if (installer_log.empty()) return std::wstring();
  std::wstring stem = installer_log;
  const size_t dot = stem.rfind(L'.');
  const size_t slash = stem.find_last_of(L"\\/");
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) stem.erase(dot);
  return stem + L"-uninst.log";
}

}  // namespace zem::app
