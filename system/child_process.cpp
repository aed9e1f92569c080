/*
 * Starts child processes so that only the handles listed for them are inherited, and prepares what
 * such a start needs. StartChildProcess marks the handles inheritable, puts them in an attribute
 * list and calls CreateProcessW; two scoped helpers undo the first two steps when it returns, on
 * success and failure alike. The other functions supply its input: a command line, an environment
 * block, a duplicated handle, or a program file held open until the start is over.
 */
#include "system/child_process.h"

#include <cwchar>
#include <memory>

#include "base/win/trace.h"
#include "system/environment.h"

namespace zem::system {
namespace {

// The attribute list of a STARTUPINFOEX, holding the inheritance list.
class HandleListAttribute {
 public:
  // The first call only asks for the size the list needs. list_ is set last, so list() stays null
  // if one of the steps fails, while initialized_ is tracked separately so that a list whose
  // update failed is still deleted. The size passed is in bytes: two handles of 8 bytes make 16.
  explicit HandleListAttribute(const std::vector<HANDLE>& handles) : handles_(handles) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return;
    storage_.reset(new char[size]);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    initialized_ = true;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return;
    }
    list_ = list;
  }
  ~HandleListAttribute() {
    if (initialized_) {
      ::DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get()));
    }
  }
  HandleListAttribute(const HandleListAttribute&) = delete;
  HandleListAttribute& operator=(const HandleListAttribute&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // must outlive the list
  std::unique_ptr<char[]> storage_;
  bool initialized_ = false;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Makes the handles inheritable for one start and takes that back after.
class InheritableForStart {
 public:
  explicit InheritableForStart(const std::vector<HANDLE>& handles) : handles_(handles) {
    for (HANDLE h : handles_) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  // The flag is cleared whatever it was before, so a handle that was inheritable earlier no longer
  // is after the start.
  ~InheritableForStart() {
    for (HANDLE h : handles_) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  }
  InheritableForStart(const InheritableForStart&) = delete;
  InheritableForStart& operator=(const InheritableForStart&) = delete;

 private:
  std::vector<HANDLE> handles_;
};

}  // namespace

// Only the program is quoted here. The arguments are appended unchanged, so the caller must
// already have quoted those that contain spaces.
ChildProcessStart ProgramStart(const std::wstring& program, const std::wstring& arguments) {
  ChildProcessStart start;
  start.application = program;
  start.command_line = QuoteCommandLineArgument(program);
  if (!arguments.empty()) start.command_line += L" " + arguments;
  return start;
}

bool StartChildProcess(const ChildProcessStart& start, zem::win::ScopedHandle* process,
                       zem::win::ScopedHandle* thread) {
  // CreateProcessW may write into the command line, so it gets a private, null-terminated copy
  // rather than the caller's string.
  std::wstring command = start.command_line;
  command.push_back(L'\0');
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof(startup);
  if (start.standard_input) {
    // With this flag the child takes all three standard handles from the structure, so its output
    // and error handles are null. The input handle must also be in the inherited list to be valid
    // in the child.
    startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = start.standard_input;
  }
  if (start.hidden) {
    startup.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
  }
  const bool inherit = !start.inherited.empty();
  // Both helpers must live until CreateProcessW has returned. They are undone in reverse order,
  // the attribute list before the inherit flags.
  InheritableForStart inheritable(start.inherited);
  HandleListAttribute attribute(start.inherited);
  DWORD flags = start.creation_flags | CREATE_UNICODE_ENVIRONMENT;
  if (inherit) {
    // Without the list every inheritable handle of the process would go
    // along; a system without it gets none rather than all.
    if (!attribute.list()) {
      win::TraceLastError(__func__, L"no inheritance list");
      return false;
    }
    startup.lpAttributeList = attribute.list();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  // An empty block is passed as null, which gives the child a copy of this process's environment.
  std::wstring environment = start.environment;
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(start.application.c_str(), &command[0], nullptr, nullptr, inherit ? TRUE : FALSE,
                        flags, environment.empty() ? nullptr : &environment[0],
                        start.current_folder.empty() ? nullptr : start.current_folder.c_str(),
                        &startup.StartupInfo, &info)) {
    win::TraceLastError(__func__, L"cannot start " + start.application);
    return false;
  }
  zem::win::ScopedHandle child(info.hProcess);
  zem::win::ScopedHandle first_thread(info.hThread);
  // A handle the caller did not ask for is closed when these locals go out of scope; that does not
  // end the child.
  if (process) *process = std::move(child);
  if (thread) *thread = std::move(first_thread);
  return true;
}

// The folder is taken before the file, so it can no longer be renamed by the time the file is
// opened. A path without a backslash gives an empty result, since there is no folder to hold.
PinnedProgram PinProgramFile(const std::wstring& path) {
  PinnedProgram pinned;
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return pinned;
  const std::wstring folder = path.substr(0, slash);
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE folder_handle = ::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder_handle == INVALID_HANDLE_VALUE) {
    win::TraceLastError(__func__, folder + L": cannot be held");
    return pinned;
  }
  pinned.folder = zem::win::ScopedHandle(folder_handle);
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    win::TraceLastError(__func__, path + L": cannot be held");
    // The result is all or nothing: without the file, the folder is let go as well.
    pinned.folder.Reset();
    return pinned;
  }
  pinned.file = zem::win::ScopedHandle(file);
  return pinned;
}

// The duplicate is created as not inheritable; listing it in |inherited| makes it so for the
// length of the start. With DUPLICATE_SAME_ACCESS the access argument is ignored, which is how 0
// comes to mean the same access.
zem::win::ScopedHandle DuplicateForChild(HANDLE handle, DWORD access) {
  zem::win::ScopedHandle duplicate;
  if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), duplicate.Receive(),
                         access, FALSE, access == 0 ? DUPLICATE_SAME_ACCESS : 0)) {
    return zem::win::ScopedHandle();
  }
  return duplicate;
}

std::wstring EnvironmentWith(const std::vector<std::wstring>& entries) {
  std::wstring block;
  if (wchar_t* own = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = own; *entry; entry += wcslen(entry) + 1) {
      bool replaced = false;
      for (const std::wstring& added : entries) {
        const size_t equals = added.find(L'=');
        // The comparison ignores case and includes the equals sign. For "PATH=x" it covers five
        // characters, so "Path=..." is replaced while "PATHEXT=..." stays.
        if (_wcsnicmp(entry, added.c_str(), equals + 1) == 0) replaced = true;
      }
      if (!replaced) block.append(entry).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(own);
  }
  for (const std::wstring& added : entries) block.append(added).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace zem::system
