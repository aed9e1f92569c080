#include "tests/win/threads/test_support.h"

#include <atomic>

#include "app/setup_messages.h"
#include "base/win/scoped_resource.h"
#include "package/catalog_walk.h"
#include "package/folder_packer.h"
#include "package/package_catalog.h"

namespace zem::test {

namespace {

constexpr wchar_t kClassName[] = L"ZemThreadsTestReportWindow";

void RegisterClassOnce() {
  static bool registered = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    return ::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

ReportWindow::ReportWindow() {
  RegisterClassOnce();
  hwnd_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            ::GetModuleHandleW(nullptr), nullptr);
  if (hwnd_) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReportWindow::WndProc));
  }
}

ReportWindow::~ReportWindow() { Destroy(); }

void ReportWindow::Destroy() {
  if (hwnd_) {
    HWND hwnd = hwnd_;
    hwnd_ = nullptr;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd);
  }
}

LRESULT CALLBACK ReportWindow::WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == app::WM_SETUP_MSG) {
    auto* self = reinterpret_cast<ReportWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    auto* record = reinterpret_cast<app::SetupMsg*>(wparam);
    const bool sent = ::InSendMessage() != FALSE;
    if (self && record) {
      Report report{record->code, record->value, record->text, sent};
      self->reports.push_back(report);
      if (self->on_report) {
        int32_t handled = self->on_report(report);
        if (sent) record->handled = handled;
      }
    }
    if (!sent) app::ReleasePostedSetupMsg(wparam);
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wparam, lparam);
}

bool PumpUntil(const std::function<bool()>& done, DWORD limit_ms) {
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    DrainMessages();
    if (done()) return true;
    if (::GetTickCount64() - start > limit_ms) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void DrainMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

TestFolder::TestFolder() {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH + 1] = {};
  DWORD length = ::GetTempPathW(MAX_PATH, temp);
  std::wstring base(temp, length);
  while (!base.empty() && base.back() == L'\\') base.pop_back();
  path_ = base + L"\\zem_threads_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
          std::to_wstring(counter++);
  RemoveTree(path_);
  ::CreateDirectoryW(path_.c_str(), nullptr);
}

TestFolder::~TestFolder() { RemoveTree(path_); }

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  win::ScopedFindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &data));
  if (find.IsValid()) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(child.c_str());
      }
    } while (::FindNextFileW(find.Get(), &data));
  }
  find.Reset();
  ::RemoveDirectoryW(path.c_str());
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  win::ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  DWORD written = 0;
  return bytes.empty() ||
         (::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                      nullptr) &&
          written == bytes.size());
}

bool ReadBytes(const std::wstring& path, std::string* bytes) {
  win::ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  bytes->clear();
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes->append(buffer, got);
  }
  return true;
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

BuiltPackage BuildPackage(const std::wstring& source, const std::wstring& work) {
  BuiltPackage package;
  const std::wstring catalog = work + L"\\package.xml";
  const std::wstring data = work + L"\\package.dat";
  package::PackOutcome outcome =
      package::PackFolder(source, catalog, data, work + L"\\pack_contents.tmp");
  package.ok = outcome.ok && ReadBytes(catalog, &package.catalog) && ReadBytes(data, &package.data);
  return package;
}

std::vector<WalkEntry> FilesInWalkOrder(const std::string& catalog_text) {
  std::vector<WalkEntry> entries;
  package::PackageCatalog catalog;
  std::string error;
  if (!package::ParseCatalog(catalog_text, &catalog, &error)) return entries;
  package::WalkSteps steps;
  steps.file_step = [&](package::CatalogFolder& parent, package::CatalogFile& file) {
    entries.push_back({package::FileRelativePath(parent, file), file.name, file.length});
  };
  package::WalkCatalog(catalog, steps);
  return entries;
}

}  // namespace zem::test
