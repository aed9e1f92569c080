#include "app/self_copy.h"

#include <string>
#include <vector>

#include "app/uninstall_command_line.h"
#include "base/file_system.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/child_process.h"
#include "system/environment.h"
#include "system/work_folder.h"

namespace zem::app {
namespace {

using zem::win::Trace;
using zem::win::TraceLastError;

// The write end of the clean-up's pipe: held until the process ends, which
// is the clean-up's signal.
zem::win::ScopedHandle& CleanupSignal() {
  static zem::win::ScopedHandle* held = new zem::win::ScopedHandle;
  return *held;
}

// A name the interpreter reads as it is: letters, digits, "_", "-", ".".
bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name.size() > 64) return false;
  for (wchar_t c : name) {
    const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                       c == L'_' || c == L'-' || c == L'.';
    if (!plain) return false;
  }
  return true;
}

// The system folder as the interpreter reads it inside quotes: nothing
// it would expand.
bool IsPlainSystemFolder(const std::wstring& path) {
  return !path.empty() && path.size() < MAX_PATH &&
         path.find_first_of(L"%!^\"\r\n") == std::wstring::npos;
}

void DeleteAtRestart(const std::wstring& file, const std::wstring& folder) {
  // Needs an administrator; the folder goes only when it is empty by then.
  ::MoveFileExW(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  if (!folder.empty()) ::MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  Trace(__func__, L"left for the next restart: " + file);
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

bool StartTemporaryCopy(const std::wstring& arguments, const std::wstring& install_folder,
                        zem::win::ScopedHandle* verdict) {
  const std::wstring self = OwnProgramPath();
  if (self.empty()) return false;
  system::WorkFolder folder = system::WorkFolder::Create();
  if (!folder) return false;  // removed again when this returns false
  const std::wstring copy = folder.Join(kUninstallerCopyName);
  // The folder is new and private: a file of that name cannot be there.
  if (!::CopyFileW(self.c_str(), copy.c_str(), TRUE)) {
    TraceLastError(__func__, L"cannot copy to " + copy);
    return false;
  }
  // The copy waits on this handle, not on a process ID that could be
  // reused by an unrelated process once this one has ended.
  zem::win::ScopedHandle self_process = system::DuplicateForChild(::GetCurrentProcess(), SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION);
  zem::win::ScopedHandle folder_for_copy = system::DuplicateForChild(folder.handle(), 0);
  // Neither end is inheritable; only the duplicate of the write end goes
  // to the copy, and this process closes its own write ends once the copy
  // runs: the read then ends with the copy at the latest.
  zem::win::ScopedHandle read_end;
  zem::win::ScopedHandle write_end;
  if (!::CreatePipe(read_end.Receive(), write_end.Receive(), nullptr, 0)) {
    TraceLastError(__func__, L"cannot make the verdict pipe");
    return false;
  }
  zem::win::ScopedHandle write_for_copy = system::DuplicateForChild(write_end.Get(), 0);
  if (!self_process || !folder_for_copy || !write_for_copy) {
    Trace(__func__, L"cannot hand handles to the copy");
    return false;
  }
  system::ChildProcessStart start;
  start.application = copy;
  start.command_line =
      system::QuoteCommandLineArgument(copy) + L" " +
      MakeCopyArguments(arguments, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(self_process.Get())),
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(write_for_copy.Get())), install_folder);
  start.current_folder = folder.path();
  start.inherited = {self_process.Get(), folder_for_copy.Get(), write_for_copy.Get()};
  if (!system::StartChildProcess(start)) return false;
  Trace(__func__, L"started " + start.command_line);
  // The copy holds the folder now and has it deleted when it ends.
  folder.Release();
  *verdict = std::move(read_end);
  return true;
}

int ReceiveCopyVerdict(const zem::win::ScopedHandle& verdict, int fallback) {
  int32_t code = 0;
  DWORD read = 0;
  DWORD total = 0;
  auto* bytes = reinterpret_cast<char*>(&code);
  while (total < sizeof(code)) {
    if (!::ReadFile(verdict.Get(), bytes + total, sizeof(code) - total, &read, nullptr) || read == 0) {
      TraceLastError(__func__, L"the copy ended without a verdict");
      return fallback;
    }
    total += read;
  }
  Trace(__func__, L"the copy's verdict: " + std::to_wstring(code));
  return code;
}

void SendVerdictToOriginal(uint32_t pipe_value, int exit_code) {
  HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(pipe_value));
  // Only a pipe is written to and closed.
  if (pipe == nullptr || ::GetFileType(pipe) != FILE_TYPE_PIPE) {
    if (pipe_value != 0) Trace(__func__, L"no pipe " + std::to_wstring(pipe_value));
    return;
  }
  zem::win::ScopedHandle owned(pipe);
  const int32_t code = exit_code;
  DWORD written = 0;
  if (!::WriteFile(owned.Get(), &code, sizeof(code), &written, nullptr) || written != sizeof(code)) {
    TraceLastError(__func__, L"the verdict could not be sent");
    return;
  }
  Trace(__func__, L"verdict sent: " + std::to_wstring(exit_code));
}

void KeepFromChildren(uint32_t value) {
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
  DWORD flags = 0;
  if (handle == nullptr || !::GetHandleInformation(handle, &flags)) return;
  static_cast<void>(::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0));
}

bool WaitForOriginalEnd(uint32_t process_handle_value, DWORD timeout_ms) {
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(process_handle_value));
  // Only a process handle is waited for and closed; any other value (a mark
  // written by hand) is left alone.
  if (handle == nullptr || ::GetProcessId(handle) == 0) {
    Trace(__func__, L"no process handle " + std::to_wstring(process_handle_value));
    return true;
  }
  zem::win::ScopedHandle process(handle);
  return ::WaitForSingleObject(process.Get(), timeout_ms) == WAIT_OBJECT_0;
}

std::wstring CleanupCommand(const std::wstring& file_name, const std::wstring& folder_name,
                           const std::wstring& system_folder) {
  // Only plain names and the system folder appear; whatever the path above
  // them holds (& ( ) ^ %, characters of no OEM code page) is the current
  // folder, which the interpreter gets as it is from CreateProcess and never
  // parses. /s takes the outer quotes off and keeps the rest. The pause is
  // ping's: the interpreter has no sleep that works without a console. (No
  // "@" before the loop's block: Wine's interpreter drops the block.)
  const bool with_folder = !folder_name.empty();
  const std::wstring file = with_folder ? folder_name + L"\\" + file_name : file_name;
  const std::wstring gone = with_folder ? folder_name : file_name;
  std::wstring remove = L"del /f /q \"" + file + L"\"";
  if (with_folder) remove = L"(" + remove + L" & rd \"" + folder_name + L"\")";
  return L"(set /p ZEM_CLEANUP_WAIT=) & for /l %i in (1,1,30) do (" + remove +
         L" >nul 2>&1 & (if not exist \"" + gone + L"\" exit 0) & \"" + system_folder +
         L"\\ping.exe\" -n 2 127.0.0.1 >nul 2>&1)";
}

bool StartCleanup(const std::wstring& file, bool with_folder, zem::win::ScopedHandle* signal,
                  zem::win::ScopedHandle* helper) {
  const std::wstring system_folder = system::GetSystemFolder();
  const std::wstring folder = FolderOf(file);
  const std::wstring file_name = file.substr(folder.size() + (folder.empty() ? 0 : 1));
  const std::wstring folder_name = with_folder ? folder.substr(folder.find_last_of(L'\\') + 1) : L"";
  const std::wstring current = with_folder ? FolderOf(folder) : folder;
  if (!IsPlainSystemFolder(system_folder) || !IsPlainName(file_name) ||
      (with_folder && !IsPlainName(folder_name)) || current.empty() || current.size() >= MAX_PATH) {
    return false;
  }
  zem::win::ScopedHandle read_end;
  zem::win::ScopedHandle write_end;
  if (!::CreatePipe(read_end.Receive(), write_end.Receive(), nullptr, 0)) return false;
  system::ChildProcessStart start;
  start.application = system_folder + L"\\cmd.exe";
  start.command_line = system::QuoteCommandLineArgument(start.application) + L" /d /q /v:off /s /c \"" +
                       CleanupCommand(file_name, folder_name, system_folder) + L"\"";
  start.current_folder = current;
  start.inherited = {read_end.Get()};
  start.standard_input = read_end.Get();
  start.creation_flags = CREATE_NO_WINDOW;
  if (!system::StartChildProcess(start, helper)) return false;
  *signal = std::move(write_end);
  return true;
}

void DeleteSelfAfterExit() {
  const std::wstring self = OwnProgramPath();
  if (self.empty()) return;
  const std::wstring folder = FolderOf(self);
  // Only a work folder goes with the file, and only when nothing else is
  // in it by then (rd without /s).
  const bool with_folder = system::IsWorkFolderName(folder.substr(folder.find_last_of(L'\\') + 1));
  if (!StartCleanup(self, with_folder, &CleanupSignal(), nullptr)) {
    DeleteAtRestart(self, with_folder ? folder : L"");
    return;
  }
  // Only this process holds the write end now: the interpreter's read
  // ends when this process has ended.
  Trace(__func__, L"clean-up started for " + self);
}

}  // namespace zem::app
