// Helpers for the system tests: the demo product, registry redirection,
// a window that records WM_SETUP_MSG reports, demo-product processes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/win/critical_section.h"
#include "base/win/scoped_resource.h"
#include "tests/win/common/scratch_folder.h"
#include "tests/win/common/wait_for.h"

namespace zem::system::testing {

// The staged demo product folder of this build.
std::wstring DemoProductFolder();
// The shipped UI string table (setup module, skin\default\string_cn.res).
std::wstring ShippedStringTable();
// Loads the shipped string table for LoadUiString (done once for every
// test of this executable).
void UseShippedStringTable();

// Scratch folders and whole-file helpers, shared with the other areas.
using zem::test::Exists;
using zem::test::ReadBytes;
using zem::test::RemoveTree;
using zem::test::ScratchFolder;
using zem::test::WriteBytes;

bool CopyTree(const std::wstring& from, const std::wstring& to);

// Redirects HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and HKEY_CURRENT_USER of
// this process to fresh keys below the real HKCU\Software\ZEM system tests,
// Chromium style; destruction restores them and deletes the scratch keys.
// With |shell_folders| the redirected HKCU names scratch folders for the
// Start-menu programs, the desktop and the application data, so that shell
// folder look-ups land in a scratch folder too. Child processes are not
// redirected.
class RegistryRedirect {
 public:
  struct ShellFolders {
    std::wstring programs;
    std::wstring desktop;
    std::wstring app_data;
  };
  RegistryRedirect();
  explicit RegistryRedirect(const ShellFolders& shell_folders);
  ~RegistryRedirect();
  RegistryRedirect(const RegistryRedirect&) = delete;
  RegistryRedirect& operator=(const RegistryRedirect&) = delete;
  bool ok() const { return ok_; }
  // HKCU\Software\Classes\CLSID of the real registry (where child
  // processes such as regsvr32 write), opened before the redirection.
  HKEY real_clsid_key() const { return real_clsid_.Get(); }

 private:
  bool Redirect(HKEY root, const wchar_t* name, win::ScopedRegKey* scratch);
  std::wstring base_;
  win::ScopedRegKey hklm_, hkcr_, hkcu_, real_clsid_;
  bool ok_ = false;
};

// Reads a string value; |found| false when the key or value is missing.
std::wstring RegString(HKEY root, const std::wstring& key, const wchar_t* name, bool* found = nullptr);
bool RegKeyExists(HKEY root, const std::wstring& key);
bool RegValueExists(HKEY root, const std::wstring& key, const wchar_t* name);
void RegSet(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value);

// One WM_SETUP_MSG report as a window received it.
struct Report {
  int code = 0;
  int value = 0;
  std::wstring text;
  bool posted = false;
  bool operator==(const Report& other) const {
    return code == other.code && value == other.value && text == other.text && posted == other.posted;
  }
};
std::string Describe(const Report& report);
std::string Describe(const std::vector<Report>& reports);

// A hidden top-level window on the creating thread that records every
// WM_SETUP_MSG through protocol::ReceivedSetupMsg (posted records freed, sent
// ones left to the sender); Report::posted is the record's delivery mark.
class ReportWindow {
 public:
  ReportWindow();
  ~ReportWindow();
  ReportWindow(const ReportWindow&) = delete;
  ReportWindow& operator=(const ReportWindow&) = delete;
  HWND hwnd() const { return window_.Get(); }
  const std::vector<Report>& reports() const { return reports_; }
  std::vector<Report> ReportsWithCode(int code) const;
  void Clear() { reports_.clear(); }
  // Handles every queued message of this thread.
  void PumpMessages();
  // Pumps until |done| returns true or |timeout_ms| passes; true when done.
  bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 60000);
  // Optional hook run inside the handler of each report.
  std::function<void(const Report&)> on_report;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  win::ScopedWindow window_;
  std::vector<Report> reports_;
};

// A report window running on a thread of its own (a page whose thread is
// not the test's). on_report runs on that thread inside the handler.
class ThreadReportWindow {
 public:
  explicit ThreadReportWindow(std::function<void(const Report&)> on_report = nullptr);
  ~ThreadReportWindow();
  ThreadReportWindow(const ThreadReportWindow&) = delete;
  ThreadReportWindow& operator=(const ThreadReportWindow&) = delete;
  HWND hwnd() const { return window_; }
  // Waits until every report posted before the call has been handled.
  void Sync();
  std::vector<Report> reports();

 private:
  static DWORD WINAPI ThreadMain(LPVOID self);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  std::function<void(const Report&)> on_report_;
  win::CriticalSection lock_;
  std::vector<Report> reports_;
  HWND window_ = nullptr;
  win::ScopedHandle ready_;
  win::ScopedHandle synced_;
  win::ScopedHandle thread_;
};

using zem::test::WaitFor;  // polls every 50 ms, up to a minute by default

// Starts |program| with |arguments|; the process handle, invalid on failure.
win::ScopedHandle StartProgram(const std::wstring& program, const std::wstring& arguments = L"");
// Terminates and waits for the process.
void EndProcess(win::ScopedHandle& process);
bool HasExited(const win::ScopedHandle& process);

// Directory links for tests. MakeDirectoryLink makes |link| point to the
// folder |target|: a junction on Windows; under Wine, which cannot make
// one, a host symbolic link, which Wine shows as a directory reparse point.
// RemoveDirectoryLink removes such a link, never its target. UnixPath is
// the host path of a Windows path under Wine (ASCII names), empty elsewhere.
bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target);
void RemoveDirectoryLink(const std::wstring& link);
// A symbolic link |link| to the file |target|: made by the system where it
// can; under Wine, which makes none, a host link, which Windows programs
// there see as the file it points to (only a folder's listing shows it as
// a reparse point). RemoveDirectoryLink removes it.
bool MakeFileLink(const std::wstring& link, const std::wstring& target);
std::string UnixPath(const std::wstring& path);

}  // namespace zem::system::testing
