/*
 * Records the setup messages that reach a hidden window, and builds and lists small packages for
 * tests to compare against. The window finds its object through a pointer in its user data, which
 * the constructor stores and Destroy clears. Its procedure runs on the creating thread, so reports
 * fill only while that thread dispatches messages. Packing finishes before it returns, and the
 * catalog text it yields can go straight to the walk-order listing.
 */
#include "tests/win/threads/test_support.h"

#include "protocol/win/setup_messages.h"
#include "base/win/scoped_resource.h"
#include "package/catalog_walk.h"
#include "package/folder_packer.h"
#include "package/package_catalog.h"

namespace zem::test {

namespace {

constexpr wchar_t kClassName[] = L"ZemThreadsTestReportWindow";

void RegisterClassOnce() {
  // The static's initializer runs once per process; a failed registration shows up later as a null
  // hwnd_.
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
  // Messages sent during creation go to DefWindowProcW. The pointer is stored before the procedure
  // is switched, so WndProc finds it from its first message.
  if (hwnd_) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReportWindow::WndProc));
  }
}

ReportWindow::~ReportWindow() { Destroy(); }

void ReportWindow::Destroy() {
  if (hwnd_) {
    HWND hwnd = hwnd_;
    // Cleared first, so the destructor does nothing after an explicit Destroy.
    hwnd_ = nullptr;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd);
  }
}

LRESULT CALLBACK ReportWindow::WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == protocol::WM_SETUP_MSG) {
    auto* self = reinterpret_cast<ReportWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    protocol::ReceivedSetupMsg record(wparam);
    if (self && record) {
      const bool sent = record->delivery == protocol::SetupMsgDelivery::kSent;
      Report report{record->code, record->value, record->text, sent};
      self->reports.push_back(report);
      if (self->on_report) {
        int32_t handled = self->on_report(report);
        // Only a sender is still waiting to read the answer; a posted report's return value is
        // dropped.
        if (sent) record->handled = handled;
      }
    }
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wparam, lparam);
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
  // A catalog that does not parse gives the same empty list as one without files.
  if (!package::ParseCatalog(catalog_text, &catalog, &error)) return entries;
  package::WalkSteps steps;
  steps.file_step = [&](package::CatalogFolder& parent, package::CatalogFile& file) {
    entries.push_back({package::FileRelativePath(parent, file), file.name, file.length});
  };
  static_cast<void>(package::WalkCatalog(catalog, steps));  // no stop step: walks to the end
  return entries;
}

}  // namespace zem::test
