/*
 * Answers questions about the machine (is the client up, is the runtime there, how much disk is
 * free, where the folders lie) and starts or ends other processes. Lookups by process name share
 * one snapshot walk, and both COM registration directions share one regsvr32 helper. System
 * programs are built from GetSystemFolder, so an empty result there stops the start before a
 * command line exists. Nothing is kept between calls: each answer is a picture of the moment and
 * can be outdated by the time the caller acts on it.
 */
#include "system/environment.h"

#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <vector>

#include "base/path_compare.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/child_process.h"
#include "system/product_names.h"
#include "system/registry_util.h"
#include "system/system_folder_report.h"

namespace zem::system {
namespace {

// Only the space character is trimmed, not tabs. For "  a.exe " first is 2 and last is 6, so 5
// characters from index 2 are kept; a text of spaces alone gives an empty string.
std::wstring TrimSpaces(const wchar_t* text) {
  std::wstring s(text);
  size_t first = s.find_first_not_of(L' ');
  if (first == std::wstring::npos) return std::wstring();
  size_t last = s.find_last_not_of(L' ');
  return s.substr(first, last - first + 1);
}

// Calls |visit| for each process of a snapshot until it returns false.
template <typename Visit>
bool WalkProcesses(Visit visit) {
  // A failed snapshot is INVALID_HANDLE_VALUE, not null, hence this handle type. The list is fixed
  // here: processes started later are not visited, and a listed one may already have ended.
  win::ScopedHandleOrInvalid snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return false;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless the size is filled in beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
       more = ::Process32NextW(snapshot.Get(), &entry)) {
    if (!visit(entry)) break;
  }
  // True means only that the snapshot was taken, not that |visit| found something; callers carry
  // their own result out through the lambda.
  return true;
}

bool ExecuteRegsvr32(const wchar_t* switches, const wchar_t* dll_path, const char* function,
                     win::ScopedHandle* process) {
  // Emptied before the early returns, so a handle left from an earlier call is not taken for this
  // regsvr32.
  if (process) process->Reset();
  if (!dll_path || !*dll_path) return false;
  std::wstring system_folder = GetSystemFolder();
  if (system_folder.empty()) {
    win::Trace(function, L"no system folder");
    return false;
  }
  std::wstring program = system_folder + L"\\regsvr32.exe";
  // |switches| brings its own trailing space: "/s " and C:\a.dll give /s "C:\a.dll".
  std::wstring parameters = std::wstring(switches) + QuoteCommandLineArgument(dll_path);
  ChildProcessStart start = ProgramStart(program, parameters);
  start.hidden = true;
  const bool ok = StartChildProcess(start, process);
  win::Trace(function, program + L" " + parameters + (ok ? L": started" : L": not started"));
  return ok;
}

}  // namespace

const wchar_t* const kVcRuntimeProductKeys[5] = {
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{9A25302D-30C0-39D9-BD6F-21E6EC160475}",
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7299052b-02a4-4627-81f2-1818da5d550d}",
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{a49f249f-0c91-497f-86df-b2585e8e76b7}",
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{6e8e85e8-ce4b-4ff5-91f7-04999c9fae6a}",
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{071c9b48-7c32-4621-a0ac-3f809523288f}",
};

bool IsClientRunning(DWORD* process_id) {
  std::wstring name = ClientMutexName();
  win::ScopedHandle mutex(::CreateMutexW(nullptr, TRUE, name.c_str()));
  // CreateMutexW returns a valid handle for a new and for an existing mutex alike; only the last
  // error tells them apart, so it is read before another call can change it.
  DWORD error = ::GetLastError();
  // A mutex that exists under a security descriptor we may not open also
  // means that the client runs.
  bool exists = mutex.IsValid() ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
  // A mutex made just now belongs to this thread because of the TRUE above, so it is released
  // before its handle closes. One that existed already was not acquired, and there is nothing to
  // release.
  if (mutex.IsValid() && !exists) ::ReleaseMutex(mutex.Get());
  if (!exists) return false;
  HWND window = ::FindWindowW(nullptr, kClientWindowTitle);
  if (window && process_id) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    *process_id = pid;
  }
  return true;
}

bool FindProcessByName(const wchar_t* name, DWORD* process_id) {
  if (!name) return false;
  bool found = false;
  WalkProcesses([&](const PROCESSENTRY32W& entry) {
    // In these visitors true means "go on" and false means "stop", so the first match in snapshot
    // order wins.
    if (!PathsEqual(entry.szExeFile, name)) return true;
    found = true;
    if (process_id) *process_id = entry.th32ProcessID;
    return false;
  });
  return found;
}

void KillProcessesByName(const wchar_t* name) {
  if (!name) return;
  WalkProcesses([&](const PROCESSENTRY32W& entry) {
    if (TrimSpaces(entry.szExeFile) != name) return true;
    win::ScopedHandle process(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID));
    if (process.IsValid()) {
      const std::wstring what = std::wstring(name) + L" " + std::to_wstring(entry.th32ProcessID);
      if (::TerminateProcess(process.Get(), 0)) {
        win::Trace(__func__, what + L": terminated");
      } else {
        win::TraceLastError(__func__, what + L": not terminated");
      }
    }
    // Goes on after a match as well, since several processes can share the name.
    return true;
  });
}

bool KillGuardProcess() {
  DWORD pid = 0;
  if (!FindProcessByName(kGuardExeName, &pid)) return false;
  win::ScopedHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
  if (!process.IsValid()) return false;
  if (!::TerminateProcess(process.Get(), static_cast<UINT>(-1))) {
    win::TraceLastError(__func__, std::to_wstring(pid) + L": not terminated");
    return false;
  }
  win::Trace(__func__, std::to_wstring(pid) + L": terminated");
  return true;
}

bool IsVcRuntimeInstalled() {
  for (const wchar_t* path : kVcRuntimeProductKeys) {
    win::ScopedRegKey key;
    // A key that does not open is no final answer; the next one is tried.
    if (OpenKey(HKEY_LOCAL_MACHINE, path, kReadWrite, &key) != ERROR_SUCCESS) continue;
    std::wstring version;
    LONG result = ReadString(key.Get(), L"DisplayVersion", MAX_PATH, &version);
    // A version too long for the buffer is still a version.
    if ((result == ERROR_SUCCESS && !version.empty()) || result == ERROR_MORE_DATA) return true;
  }
  return false;
}

bool StartVcRuntimeInstall(const wchar_t* package_path, win::ScopedHandle* process) {
  if (!package_path) return false;
  std::wstring system_folder = GetSystemFolder();
  if (system_folder.empty()) return false;
  const std::wstring program = system_folder + L"\\msiexec.exe";
  const std::wstring arguments = L"/quiet /i " + QuoteCommandLineArgument(package_path);
  // True says only that msiexec was started. Whether the package was installed has to be learned
  // from |process|.
  const bool ok = StartChildProcess(ProgramStart(program, arguments), process);
  win::Trace(__func__, program + L" " + arguments + (ok ? L": started" : L": not started"));
  return ok;
}

bool LaunchProcess(const std::wstring& program, const std::wstring& arguments, bool wait) {
  win::ScopedHandle process;
  if (!StartChildProcess(ProgramStart(program, arguments), &process)) return false;
  // Blocks the calling thread until the program ends; its exit code is not looked at. Without
  // |wait| the handle just closes on return, which does not end the program.
  if (wait) ::WaitForSingleObject(process.Get(), INFINITE);
  return true;
}

std::wstring QuoteCommandLineArgument(const std::wstring& text) { return L"\"" + text + L"\""; }

bool RegisterComDll(const wchar_t* dll_path) { return RegisterComDll(dll_path, nullptr); }

bool UnregisterComDll(const wchar_t* dll_path) { return UnregisterComDll(dll_path, nullptr); }

bool RegisterComDll(const wchar_t* dll_path, win::ScopedHandle* process) {
  // The public name is passed on so that the trace shows which direction was asked for, not the
  // shared helper.
  return ExecuteRegsvr32(L"/s ", dll_path, "RegisterComDll", process);
}

bool UnregisterComDll(const wchar_t* dll_path, win::ScopedHandle* process) {
  return ExecuteRegsvr32(L"/u /s ", dll_path, "UnregisterComDll", process);
}

std::wstring GetSystemFolder() { return SystemProgramFolder(ReadSystemFolderReport()); }

std::wstring GetTempSetupModuleFolder() {
  wchar_t buffer[MAX_PATH] = {};
  DWORD got = ::GetTempPathW(MAX_PATH, buffer);
  // On success the count excludes the terminating null; when the buffer is too small it is the
  // size needed, and the buffer then holds no usable path.
  if (got == 0 || got >= MAX_PATH) return std::wstring();
  // GetTempPathW ends its path with a backslash, so none is added: "C:\Temp\" (got is 8) gives
  // "C:\Temp\setupmodule".
  return std::wstring(buffer, got) + kSetupModuleFolderName;
}

std::wstring GetProductDataFolder() {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    return std::wstring();
  }
  // Unlike the temporary path, this one comes without a trailing backslash, so the separator is
  // added here.
  return std::wstring(buffer) + L"\\" + kProductShortName;
}

bool ReadFreeDiskBytes(const std::wstring& drive, uint64_t* free_bytes) {
  using GetDiskFreeSpaceExFn = BOOL(WINAPI*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  // kernel32 is loaded in every Windows process; this call adds no reference, so nothing has to be
  // freed.
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto get_free_space =
      kernel ? reinterpret_cast<GetDiskFreeSpaceExFn>(
                   reinterpret_cast<void*>(::GetProcAddress(kernel, "GetDiskFreeSpaceExW")))
             : nullptr;
  if (!get_free_space) return false;
  // |available| is what the caller's quota leaves, |total_free| what the whole volume has; with a
  // quota the first can be smaller. |free_bytes| is written only after the call succeeds.
  ULARGE_INTEGER available = {}, total = {}, total_free = {};
  if (!get_free_space(drive.c_str(), &available, &total, &total_free)) return false;
  *free_bytes = total_free.QuadPart;
  return true;
}

}  // namespace zem::system
