#include "app/self_copy.h"

#include <string>

#include "base/file.h"
#include "base/file_system.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/environment.h"

namespace zem::app {
namespace {

using zem::win::Trace;

// Characters the command interpreter would read as its own inside a
// quoted path.
bool SafeForCommandScript(const std::wstring& path) {
  return path.find_first_of(L"%\"^!\r\n") == std::wstring::npos;
}

}  // namespace

std::wstring OwnProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool StartTemporaryCopy(const std::wstring& copy_arguments) {
  const std::wstring self = OwnProgramPath();
  const std::wstring temp = TempFolder();
  if (self.empty() || temp.empty()) return false;
  const std::wstring copy = JoinPath(temp, kUninstallerCopyName);
  if (!::CopyFileW(self.c_str(), copy.c_str(), FALSE)) {
    Trace("StartTemporaryCopy", L"cannot copy to " + copy + L": " + std::to_wstring(::GetLastError()));
    return false;
  }
  std::wstring command = system::QuoteCommandLineArgument(copy) + L" " + copy_arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(copy.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        temp.c_str(), &startup, &info)) {
    Trace("StartTemporaryCopy", L"cannot start " + copy + L": " + std::to_wstring(::GetLastError()));
    ::DeleteFileW(copy.c_str());
    return false;
  }
  zem::win::ScopedHandle process(info.hProcess);
  zem::win::ScopedHandle thread(info.hThread);
  Trace("StartTemporaryCopy", L"started " + command);
  return true;
}

bool WaitForProcessEnd(uint32_t process_id, DWORD timeout_ms) {
  zem::win::ScopedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, process_id));
  if (!process) return true;  // gone already
  return ::WaitForSingleObject(process.Get(), timeout_ms) == WAIT_OBJECT_0;
}

void DeleteSelfAfterExit() {
  const std::wstring self = OwnProgramPath();
  if (self.empty()) return;
  // Whatever happens below, the next restart removes the file.
  ::MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);

  const std::wstring temp = TempFolder();
  const std::wstring script = JoinPath(temp, L"Au_cleanup.cmd");
  const std::wstring interpreter = system::GetSystemFolder() + L"\\cmd.exe";
  if (temp.empty() || !SafeForCommandScript(self) || !SafeForCommandScript(script)) return;
  // Retries until the program has ended and its file is free (bounded, so a
  // copy that never ends does not keep the interpreter spinning), then
  // removes the script too.
  const std::wstring text =
      L"@echo off\r\n"
      L"set /a tries=0\r\n"
      L":again\r\n"
      L"del /f /q \"" + self + L"\" >nul 2>&1\r\n"
      L"if not exist \"" + self + L"\" goto done\r\n"
      L"set /a tries+=1\r\n"
      L"if %tries% lss 20000 goto again\r\n"
      L":done\r\n"
      L"del /f /q \"%~f0\" >nul 2>&1\r\n";
  // The interpreter reads a script in the console's code page.
  int size = ::WideCharToMultiByte(CP_OEMCP, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  if (size <= 0) return;
  std::string bytes(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_OEMCP, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size,
                        nullptr, nullptr);
  File file = File::Create(script, File::Share::kExclusive);
  if (!file.IsOpen() || !file.WriteAll(bytes.data(), bytes.size()) || !file.Close()) return;

  std::wstring command = system::QuoteCommandLineArgument(interpreter) + L" /d /c " +
                         system::QuoteCommandLineArgument(script);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (::CreateProcessW(interpreter.c_str(), &command[0], nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW, nullptr, temp.c_str(), &startup, &info)) {
    zem::win::ScopedHandle process(info.hProcess);
    zem::win::ScopedHandle thread(info.hThread);
    Trace("DeleteSelfAfterExit", L"clean-up started for " + self);
  }
}

}  // namespace zem::app
