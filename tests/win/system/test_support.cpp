/*
 * Gives the system tests a controlled surrounding: the shipped string table, a private registry,
 * windows that record setup messages, and helpers for processes, links and folder trees.
 * RegistryRedirect opens scratch keys below the real HKCU, then points the predefined roots at
 * them, and undoes this in reverse before deleting the keys. ReportWindow lives on the test's own
 * thread and receives posted messages when that thread pumps, while ThreadReportWindow runs its
 * own message loop and guards its list with a lock. The link makers try the Windows way first and
 * fall back to the host's ln through UnixPath.
 */
#include "tests/win/system/test_support.h"

#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "base/utf.h"
#include "config/win/ui_strings.h"
#include "tests/win/common/scratch_folder.h"
#include "tests/win/common/setup_module_files.h"
#include "protocol/win/setup_messages.h"

#ifndef ZEM_STRING_TABLE_RELATIVE
#error "ZEM_STRING_TABLE_RELATIVE: the shipped string table relative to the test executable"
#endif
#ifndef ZEM_DEMO_PRODUCT_RELATIVE
#error "ZEM_DEMO_PRODUCT_RELATIVE: the demo product folder relative to the test executable"
#endif

namespace zem::system::testing {

namespace {

// Registered during static initialisation, so the string table is set before the first test runs.
// GoogleTest owns the environment object and deletes it, so nothing here may.
class ShippedStringsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { UseShippedStringTable(); }
};
::testing::Environment* const g_strings_environment =
    ::testing::AddGlobalTestEnvironment(new ShippedStringsEnvironment);

}  // namespace

// The L on the first literal makes the joined literal wide, so the macro itself can stay a narrow
// string.
std::wstring DemoProductFolder() { return zem::test::PathBesideExecutable(L"" ZEM_DEMO_PRODUCT_RELATIVE); }

std::wstring ShippedStringTable() { return zem::test::PathBesideExecutable(L"" ZEM_STRING_TABLE_RELATIVE); }

void UseShippedStringTable() {
  config::SetUiStringSource(nullptr);
  EXPECT_TRUE(config::SetUiStringTableFile(ShippedStringTable()));
}

// Merges into a target that already exists and overwrites files of the same name. A source that
// cannot be listed returns false, though the target folder has been made by then.
bool CopyTree(const std::wstring& from, const std::wstring& to) {
  ::CreateDirectoryW(to.c_str(), nullptr);
  WIN32_FIND_DATAW entry;
  win::ScopedFindHandle find(::FindFirstFileW((from + L"\\*").c_str(), &entry));
  if (!find.IsValid()) return false;
  bool ok = true;
  do {
    std::wstring name = entry.cFileName;
    // Following these two entries would recurse into the same folder or its parent without end.
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The copy stands left of the &&, so an earlier failure does not stop later entries from
      // being copied. It only makes the final result false.
      ok = CopyTree(from + L"\\" + name, to + L"\\" + name) && ok;
    } else {
      ok = ::CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE) && ok;
    }
  } while (::FindNextFileW(find.Get(), &entry));
  return ok;
}

// --- registry --------------------------------------------------------------

namespace {
constexpr wchar_t kScratchRoot[] = L"Software\\ZEM system tests";
constexpr wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
}  // namespace

RegistryRedirect::RegistryRedirect() : RegistryRedirect(ShellFolders()) {}

// The order matters: choose a free base key, open the scratch keys, fill in the shell folders,
// then override the roots. Once HKCU is overridden, the same path would resolve inside the scratch
// key. Callers must check ok() before touching the registry, because a failed step can leave some
// roots pointing at the real ones.
RegistryRedirect::RegistryRedirect(const ShellFolders& shell_folders) {
  // A key of its own, never one that stood there (see UniqueName).
  for (int tries = 0; tries < 100; ++tries) {
    base_ = std::wstring(kScratchRoot) + L"\\" + zem::test::UniqueName(L"redirect");
    if (!RegKeyExists(HKEY_CURRENT_USER, base_)) break;
  }
  // Open all three scratch keys through the real HKCU before redirecting.
  ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    real_clsid_.Receive(), nullptr);
  bool ok = true;
  for (auto [name, key] : {std::pair{L"HKLM", &hklm_}, std::pair{L"HKCR", &hkcr_}, std::pair{L"HKCU", &hkcu_}}) {
    // After one failure the remaining keys are not created, and the overrides below are skipped
    // too.
    ok = ok && ::RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, key->Receive(), nullptr) == ERROR_SUCCESS;
  }
  // The programs path alone decides whether the three values are written; when it is empty, none
  // of them is.
  if (ok && !shell_folders.programs.empty()) {
    win::ScopedRegKey folders;
    // Goes through the hkcu_ handle because HKEY_CURRENT_USER still means the real key here. After
    // the override the shell finds these values at their usual path.
    ok = ::RegCreateKeyExW(hkcu_.Get(), kUserShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           folders.Receive(), nullptr) == ERROR_SUCCESS;
    // The size of a REG_SZ value includes its terminating null: "ab" is stored as (2 + 1) * 2 = 6
    // bytes.
    auto set = [&](const wchar_t* name, const std::wstring& value) {
      ::RegSetValueExW(folders.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    };
    set(L"Programs", shell_folders.programs);
    set(L"Desktop", shell_folders.desktop);
    set(L"AppData", shell_folders.app_data);
  }
  ok = ok && ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, hklm_.Get()) == ERROR_SUCCESS;
  ok = ok && ::RegOverridePredefKey(HKEY_CLASSES_ROOT, hkcr_.Get()) == ERROR_SUCCESS;
  ok = ok && ::RegOverridePredefKey(HKEY_CURRENT_USER, hkcu_.Get()) == ERROR_SUCCESS;
  ok_ = ok;
}

// The overrides are lifted first, since base_ is a path in the real HKCU and would otherwise be
// looked up inside the scratch key. The last call removes the common parent only when it has no
// subkeys left, so another redirection still in use keeps it.
RegistryRedirect::~RegistryRedirect() {
  ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  // A deleted registry key stays until its last handle is closed, so the handles go before the
  // tree.
  hklm_.Reset();
  hkcr_.Reset();
  hkcu_.Reset();
  ::RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
  // Drop the common parent when no other redirection uses it.
  ::RegDeleteKeyW(HKEY_CURRENT_USER, kScratchRoot);
}

// A missing value and an empty one both return an empty string; |found| tells them apart.
std::wstring RegString(HKEY root, const std::wstring& key, const wchar_t* name, bool* found) {
  wchar_t buffer[2048] = {};
  // Offers 4096 - 2 = 4094 bytes. A value that does not fit makes the call fail, so it is reported
  // as not found rather than cut short.
  DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
  // NOEXPAND returns a REG_EXPAND_SZ value as stored, with its %variables% intact, so tests
  // compare what was really written.
  LONG result = ::RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                               nullptr, buffer, &bytes);
  if (found) *found = result == ERROR_SUCCESS;
  return result == ERROR_SUCCESS ? std::wstring(buffer) : std::wstring();
}

// Any failure to open counts as absent, including a key that exists but may not be read.
bool RegKeyExists(HKEY root, const std::wstring& key) {
  win::ScopedRegKey handle;
  return ::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, handle.Receive()) == ERROR_SUCCESS;
}

bool RegValueExists(HKEY root, const std::wstring& key, const wchar_t* name) {
  return ::RegGetValueW(root, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Creates the key path when needed. A failure is silent and shows up only when the test reads the
// value back.
void RegSet(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  win::ScopedRegKey handle;
  if (::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, handle.Receive(), nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  ::RegSetValueExW(handle.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// --- reports ----------------------------------------------------------------

std::string Describe(const Report& report) {
  // The head needs at most 36 characters even with two 11-character numbers, so it fits. The text
  // has no such bound and is appended as a string instead.
  char head[64];
  std::snprintf(head, sizeof(head), "{%d, %d, %s, \"", report.code, report.value,
                report.posted ? "posted" : "sent");
  // A posted report with code 113, value 0 and text C:\x reads {113, 0, posted, "C:\x"}.
  return head + WideToUtf8(report.text) + "\"}";
}

std::string Describe(const std::vector<Report>& reports) {
  std::string text;
  for (const Report& report : reports) text += Describe(report) + "\n";
  return text;
}

namespace {
constexpr wchar_t kReportWindowClass[] = L"ZemSystemTestReportWindow";
}  // namespace

// The window belongs to the constructing thread, so that thread has to pump. Messages that arrive
// during creation find no object in GWLP_USERDATA yet, and WindowProc copes with that.
ReportWindow::ReportWindow() {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &ReportWindow::WindowProc;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = kReportWindowClass;
  ::RegisterClassW(&window_class);  // fails harmlessly when registered already
  window_.Reset(::CreateWindowExW(0, kReportWindowClass, L"report window", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr));
  ::SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ReportWindow::~ReportWindow() {
  // Must come while the object is still attached to the window. The pointer is cleared afterwards
  // so that messages sent during destruction do not reach a dying object.
  PumpMessages();  // frees posted records still queued
  ::SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, 0);
  window_.Reset();
}

std::vector<Report> ReportWindow::ReportsWithCode(int code) const {
  std::vector<Report> result;
  for (const Report& report : reports_) {
    if (report.code == code) result.push_back(report);
  }
  return result;
}

void ReportWindow::PumpMessages() {
  MSG message;
  // The null window filter takes messages for every window of this thread, not just this one. It
  // returns as soon as the queue is empty.
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

bool ReportWindow::PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  return zem::test::WaitFor(
      [&] {
        // Pumping before asking lets |done| see the effect of a message handled in the same round.
        PumpMessages();
        return done();
      },
      timeout_ms, 5);
}

LRESULT CALLBACK ReportWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<ReportWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == protocol::WM_SETUP_MSG) {
    // Built before |self| is looked at, so the message is received even when no object is attached
    // to the window.
    protocol::ReceivedSetupMsg msg(wparam);
    if (self && msg) {
      Report report{msg->code, msg->value, msg->text,
                    msg->delivery == protocol::SetupMsgDelivery::kPosted};
      self->reports_.push_back(report);
      // Runs after the report is stored, so the callback already finds it in the list.
      if (self->on_report) self->on_report(report);
    }
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

namespace {
constexpr wchar_t kThreadWindowClass[] = L"ZemSystemTestThreadReportWindow";
constexpr UINT kSyncMessage = WM_APP + 1;
}  // namespace

// ready_ is a manual-reset event set once. synced_ resets itself, so one Sync uses up one signal
// and the next waits for its own. The constructor waits up to 30 seconds for the window to exist,
// so that window_ can be used as soon as it returns.
ThreadReportWindow::ThreadReportWindow(std::function<void(const Report&)> on_report)
    : on_report_(std::move(on_report)),
      ready_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      synced_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  thread_.Reset(::CreateThread(nullptr, 0, &ThreadReportWindow::ThreadMain, this, 0, nullptr));
  ::WaitForSingleObject(ready_.Get(), 30000);
}

// WM_CLOSE is posted because a window can be destroyed only by its own thread. It leads through
// WM_DESTROY to the quit message that ends the loop, and the wait keeps the object alive until the
// thread has stopped using it.
ThreadReportWindow::~ThreadReportWindow() {
  if (window_) ::PostMessageW(window_, WM_CLOSE, 0, 0);
  ::WaitForSingleObject(thread_.Get(), 30000);
}

// Posted messages are handled in order, so reports this thread posted earlier have been recorded
// by the time the wait is satisfied.
void ThreadReportWindow::Sync() {
  ::PostMessageW(window_, kSyncMessage, 0, 0);
  ::WaitForSingleObject(synced_.Get(), 30000);
}

// Returns a copy made under the lock, as the window's thread may append at any moment.
std::vector<Report> ThreadReportWindow::reports() {
  win::AutoLock guard(lock_);
  return reports_;
}

DWORD WINAPI ThreadReportWindow::ThreadMain(LPVOID param) {
  auto* self = static_cast<ThreadReportWindow*>(param);
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &ThreadReportWindow::WindowProc;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = kThreadWindowClass;
  ::RegisterClassW(&window_class);
  // window_ and the object pointer are both stored before ready_ is signalled, since the
  // constructor's caller may post to the window right after that.
  self->window_ = ::CreateWindowExW(0, kThreadWindowClass, L"thread report window", WS_OVERLAPPED, 0, 0, 10, 10,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SetWindowLongPtrW(self->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  ::SetEvent(self->ready_.Get());
  MSG message;
  // GetMessageW returns 0 for the quit message and -1 on an error; "> 0" ends the loop on both.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::DispatchMessageW(&message);
  }
  return 0;
}

LRESULT CALLBACK ThreadReportWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<ThreadReportWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case protocol::WM_SETUP_MSG: {
      protocol::ReceivedSetupMsg msg(wparam);
      if (!msg) return 0;
      Report report{msg->code, msg->value, msg->text,
                    msg->delivery == protocol::SetupMsgDelivery::kPosted};
      {
        // The lock covers only the append and is released before the callback, so on_report_ may
        // call reports() itself. The callback runs on the window's thread, not the test's.
        win::AutoLock guard(self->lock_);
        self->reports_.push_back(report);
      }
      if (self->on_report_) self->on_report_(report);
      return 0;
    }
    case kSyncMessage:
      ::SetEvent(self->synced_.Get());
      return 0;
    case WM_CLOSE:
      ::DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

win::ScopedHandle StartProgram(const std::wstring& program, const std::wstring& arguments) {
  // Only the program path is quoted here. Arguments are passed on as they are, so callers quote
  // those that hold spaces.
  std::wstring command = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  // CreateProcessW may write into its command line, so it gets a mutable copy with its own
  // terminator.
  std::vector<wchar_t> buffer(command.begin(), command.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return win::ScopedHandle();
  }
  // Closes the thread handle on return; the process handle passes to the caller.
  win::ScopedHandle thread(info.hThread);
  return win::ScopedHandle(info.hProcess);
}

// Waits after terminating because TerminateProcess returns before the process is gone. The reset
// turns a second call into a no-op.
void EndProcess(win::ScopedHandle& process) {
  if (!process.IsValid()) return;
  ::TerminateProcess(process.Get(), 0);
  ::WaitForSingleObject(process.Get(), 30000);
  process.Reset();
}

// An invalid handle counts as exited, which covers both a failed start and a process already ended
// through EndProcess.
bool HasExited(const win::ScopedHandle& process) {
  return !process.IsValid() || ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

// The host path of a Windows path under Wine (ASCII names only); empty
// elsewhere. The file itself need not exist.
std::string UnixPath(const std::wstring& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  // Looked up at run time because only Wine exports this function; on Windows the lookup gives
  // null.
  auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unix_name) return std::string();
  // Only the parent is converted and the last name is appended, which is why the file may be
  // missing. For C:\a\b.txt the parent is C:\a, and the result is its host path plus "/b.txt".
  std::wstring parent = path.substr(0, path.rfind(L'\\'));
  char* unix_parent = unix_name(parent.c_str());
  if (!unix_parent) return std::string();
  std::string result = std::string(unix_parent) + "/" + std::string(path.begin() + parent.size() + 1, path.end());
  ::HeapFree(::GetProcessHeap(), 0, unix_parent);
  return result;
}

bool MakeFileLink(const std::wstring& link, const std::wstring& target) {
  // Success of the call is not enough: the link must also be visible, otherwise the host's ln is
  // tried.
  if (::CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) && Exists(link)) return true;
  const std::string unix_target = UnixPath(target);
  const std::string unix_link = UnixPath(link);
  if (unix_target.empty() || unix_link.empty()) return false;
  win::ScopedHandle ln = StartProgram(
      L"Z:\\bin\\ln", L"-s \"" + Utf8ToWide(unix_target) + L"\" \"" + Utf8ToWide(unix_link) + L"\"");
  return WaitFor([&] { return Exists(link); }, 10000);
}

// Removes a link made by MakeDirectoryLink, never its target.
void RemoveDirectoryLink(const std::wstring& link) {
  std::string unix_link = UnixPath(link);
  if (unix_link.empty()) {
    RemoveTree(link);
    return;
  }
  // Without a recursive option rm removes the link itself and does not descend into the folder it
  // points to.
  win::ScopedHandle rm =
      StartProgram(L"Z:\\bin\\rm", L"-f \"" + std::wstring(unix_link.begin(), unix_link.end()) + L"\"");
  WaitFor([&] { return !Exists(link); }, 10000);
}

// A directory link (junction) inside the tree pointing outside it. On
// Windows it is made as a junction; Wine 8 cannot make one, so there it is
// a host symbolic link, which Wine shows as a directory reparse point.
bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target) {
  // A junction is set on an existing empty directory, so one is made first. A name already taken
  // fails here and is left untouched.
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  {
    // BACKUP_SEMANTICS is required to open a directory at all. The inner scope closes the unshared
    // handle before the directory is removed in the fallback.
    win::ScopedHandleOrInvalid handle(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (handle.IsValid()) {
      std::wstring substitute = L"\\??\\" + target;
      std::vector<BYTE> buffer(1024, 0);
      auto* header = reinterpret_cast<DWORD*>(buffer.data());
      header[0] = IO_REPARSE_TAG_MOUNT_POINT;
      WORD sub_bytes = static_cast<WORD>(substitute.size() * 2);
      WORD print_bytes = static_cast<WORD>(target.size() * 2);
      // After the 4-byte tag come the data length, a reserved word left zero, and the offset and
      // length of both names. The names themselves start at byte 16.
      WORD* words = reinterpret_cast<WORD*>(buffer.data() + 4);
      words[0] = static_cast<WORD>(8 + sub_bytes + 2 + print_bytes + 2);  // data length
      words[2] = 0;                                                      // substitute offset
      words[3] = sub_bytes;
      words[4] = static_cast<WORD>(sub_bytes + 2);  // print offset
      words[5] = print_bytes;
      BYTE* path_buffer = buffer.data() + 16;
      // The terminators after both names are not copied; they come from the zero-filled buffer.
      memcpy(path_buffer, substitute.c_str(), sub_bytes);
      memcpy(path_buffer + sub_bytes + 2, target.c_str(), print_bytes);
      DWORD returned = 0;
      if (::DeviceIoControl(handle.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(), 8 + words[0], nullptr, 0,
                            &returned, nullptr)) {
        return true;
      }
    }
  }
  ::RemoveDirectoryW(link.c_str());
  // The empty folder has to be gone by now, since ln would otherwise put the link inside it
  // instead of at its name.
  std::string unix_target = UnixPath(target);
  std::string unix_link = UnixPath(link);
  if (unix_target.empty() || unix_link.empty()) return false;
  std::wstring arguments = L"-s \"" + std::wstring(unix_target.begin(), unix_target.end()) + L"\" \"" +
                           std::wstring(unix_link.begin(), unix_link.end()) + L"\"";
  // Wine starts a host program without giving a process handle: wait for
  // the link to appear instead.
  win::ScopedHandle ln = StartProgram(L"Z:\\bin\\ln", arguments);
  return WaitFor(
      [&] {
        // These are the attributes of the link itself, so the reparse flag tells it from an
        // ordinary folder of the same name.
        DWORD attributes = ::GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
      },
      10000);
}

}  // namespace zem::system::testing
