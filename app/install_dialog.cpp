#include "app/install_dialog.h"

#include <memory>

#include "app/resource_ids.h"
#include "protocol/win/setup_messages.h"
#include "base/file_system.h"
#include "base/win/trace.h"
#include "package/package_extractor.h"
#include "system/environment.h"
#include "system/reg_process.h"

namespace zem::app {
namespace {

using zem::win::Trace;
using protocol::ExtractRequest;
using protocol::kCmdExtract;
using protocol::kCmdPause;
using protocol::kCmdQuit;
using protocol::kCmdResume;
using protocol::kQuitAbandoned;
using protocol::kQuitFinished;
using protocol::kQuitPlainClose;
using protocol::WM_SETUP_CMD;

constexpr wchar_t kUpgradeConfigFile[] = L"\\LiveUpdate\\Upgrade.cfg";

}  // namespace

CinstallDlg::CinstallDlg(HINSTANCE resources, InitHook on_init)
    : resources_(resources), on_init_(std::move(on_init)) {
  icon_ = static_cast<HICON>(::LoadImageW(resources_, MAKEINTRESOURCEW(ZEM_IDI_APP), IMAGE_ICON, 0,
                                          0, LR_DEFAULTSIZE | LR_SHARED));
}

CinstallDlg::~CinstallDlg() = default;  // the worker stops itself

LPARAM CinstallDlg::RunModal() {
  ZEM_CHECK_THREAD(ui_thread_);
  INT_PTR result = ::DialogBoxParamW(resources_, MAKEINTRESOURCEW(ZEM_IDD_MAIN), nullptr,
                                     &CinstallDlg::DialogProc, reinterpret_cast<LPARAM>(this));
  if (result == -1) {
    Trace(__func__, L"the main dialog could not be created");
    return kQuitPlainClose;
  }
  return quit_reason_;
}

INT_PTR CALLBACK CinstallDlg::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CinstallDlg* self;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CinstallDlg*>(lparam);
    ::SetWindowLongPtrW(window, DWLP_USER, lparam);
    self->window_ = window;
  } else {
    self = reinterpret_cast<CinstallDlg*>(::GetWindowLongPtrW(window, DWLP_USER));
  }
  return self ? self->HandleMessage(message, wparam, lparam) : FALSE;
}

INT_PTR CinstallDlg::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  ZEM_CHECK_THREAD(ui_thread_);
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_WINDOWPOSCHANGING:
      if (show_flag_ == 0) {
        // Never shown, and never made the active window: the modal loop's
        // show would otherwise take the keyboard from the first page.
        auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
        position->flags &= ~SWP_SHOWWINDOW;
        position->flags |= SWP_NOACTIVATE;
      }
      return FALSE;
    case WM_SETUP_CMD:
      OnSetupCommand(wparam, lparam);
      ::SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_COMMAND:
      // The template's buttons are never seen; a cancel from outside (or
      // Escape reaching the hidden window) ends the loop like a cancel.
      if (LOWORD(wparam) == IDCANCEL) {
        Trace(__func__, L"cancelled without a quit command");
        AbandonExtraction();
        ::EndDialog(window_, IDCANCEL);
      }
      return TRUE;
    case WM_DESTROY:
      window_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL CinstallDlg::OnInitDialog() {
  if (icon_) {
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
  LONG_PTR ex_style = ::GetWindowLongPtrW(window_, GWL_EXSTYLE);
  ::SetWindowLongPtrW(window_, GWL_EXSTYLE, (ex_style & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
  Trace(__func__, L"main dialog created; selecting the run mode");
  if (on_init_ && !on_init_(window_)) {
    Trace(__func__, L"no first page: quitting");
    ::PostMessageW(window_, WM_SETUP_CMD, kCmdQuit, kQuitPlainClose);
  }
  // FALSE: the dialog manager leaves the keyboard focus where the first page
  // put it instead of giving it to this hidden window's template buttons.
  return FALSE;
}

void CinstallDlg::OnSetupCommand(WPARAM code, LPARAM argument) {
  switch (code) {
    case kCmdExtract: {
      std::unique_ptr<ExtractRequest> request(reinterpret_cast<ExtractRequest*>(argument));
      if (!request) return;
      install_folder_ = request->folder;
      prepared_folders_ = std::move(request->created_folders);
      HWND report_window = request->window;
      request.reset();
      StartProductExtraction(report_window);
      return;
    }
    case kCmdQuit:
      Quit(argument);
      return;
    case kCmdPause:
      Trace(__func__, L"pause");
      worker_.Pause();
      return;
    case kCmdResume:
      Trace(__func__, L"resume");
      worker_.Resume();
      return;
    default:
      return;
  }
}

void CinstallDlg::StartProductExtraction(HWND report_window) {
  if (!::IsWindow(report_window)) {
    Trace(__func__, L"the report window is gone");
    return;
  }
  if (product_gate_ && !product_gate_()) {
    Quit(kQuitPlainClose);  // a damaged product: nothing is extracted
    return;
  }
  if (!product_.data) {
    PackageLoad load = LoadEmbeddedPackage(resources_, ZEM_IDR_PRODUCT_XML, ZEM_IDR_PRODUCT_DATA,
                                           &product_);
    if (load != PackageLoad::kLoaded) {
      Trace(__func__, std::wstring(L"product package: ") + DescribePackageLoad(load));
      ReportExtractionNotStarted(report_window);
      return;
    }
  }
  int started = worker_.StartExtract(product_.data, product_.data_size, product_.catalog,
                                     install_folder_, report_window);
  Trace(__func__, L"extracting into " + install_folder_ + L": start result " + std::to_wstring(started));
  if (started != workers::CBaseThread::kOk) ReportExtractionNotStarted(report_window);
}

void CinstallDlg::ReportExtractionNotStarted(HWND report_window) {
  // The page waits for the end of the extraction: without it the run would
  // never end.
  const bool posted = protocol::PostSetupMsg(report_window, protocol::kMsgExtractEnded, 0, L"");
  Trace(__func__, posted ? L"reported as a failed extraction" : L"the page is gone: the run fails");
  if (!posted) Quit(kQuitPlainClose);
}

void CinstallDlg::Quit(LPARAM reason) {
  Trace(__func__, L"reason " + std::to_wstring(static_cast<long long>(reason)));
  if (reason == kQuitAbandoned || reason == kQuitPlainClose) {
    AbandonExtraction();
  } else if (reason == kQuitFinished) {
    std::wstring data_folder = system::GetProductDataFolder();
    if (!data_folder.empty() && !RemoveFile(data_folder + kUpgradeConfigFile) &&
        PathExists(data_folder + kUpgradeConfigFile)) {
      Trace(__func__, L"cannot delete " + data_folder + kUpgradeConfigFile);
    }
  }
  quit_reason_ = reason;
  if (window_) ::EndDialog(window_, IDCANCEL);
}

void CinstallDlg::AbandonExtraction() {
  if (worker_.IsRunning()) {
    Trace(__func__, L"stopping the extraction");
    static_cast<void>(worker_.Stop());  // -4 when it ended meanwhile: as good
  }
  if (system::GetInstalledFolderFromReg().empty()) {
    RemoveAbandonedExtraction();
  } else {
    Trace(__func__, L"an installed copy is registered: nothing is deleted");
  }
}

void CinstallDlg::RemoveAbandonedExtraction() {
  // Only what this run's extraction created goes: a folder the user chose
  // keeps whatever it held before.
  size_t left = package::RemoveCreatedPaths(worker_.LastExtract().created);
  // Then the folders the page made for the run, the deepest first, each
  // only when nothing is in it.
  for (auto it = prepared_folders_.rbegin(); it != prepared_folders_.rend(); ++it) {
    if (!RemoveEmptyFolder(*it) && PathExists(*it)) ++left;
  }
  worker_.CancelCleanup();
  Trace(__func__,
        L"removed the extracted files; entries left: " + std::to_wstring(left));
}

}  // namespace zem::app
