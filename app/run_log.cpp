#include "app/run_log.h"

#include <windows.h>

#include <string>

#include "base/file_system.h"
#include "base/win/trace.h"

namespace zem::app {
namespace {

std::wstring ProgramFileName() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"setup";
  return path;
}

}  // namespace

std::wstring OpenRunLog(const LogSwitch& log) {
  if (!log.present) return std::wstring();
  // A switch whose file cannot be read still asks for a log: the default
  // one then tells why the run ended.
  const std::wstring path = (log.file.empty() || !log.readable)
                                ? win::DefaultTraceLogPath(TempFolder(), ProgramFileName())
                                : log.file;
  return win::OpenTraceLog(path) ? path : std::wstring();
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
