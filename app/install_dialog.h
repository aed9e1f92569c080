// CinstallDlg: the installer's hidden main dialog (template 102). It never
// becomes visible and has no taskbar button. While its modal loop runs it
// owns the product's extraction worker and the install folder, and takes
// the pages' WM_SETUP_CMD commands (workers/setup_messages.h):
//
//   114  start extracting the product into ExtractRequest::folder, reporting
//        to ExtractRequest::window; the dialog frees the request
//        An extraction that cannot start (the product package does not
//        load, or the worker refuses to start) is reported to that window
//        as an ended extraction with value 0 (105/0), so that the page ends
//        the run as it does for a failed one.
//   115  quit with the reason in lParam:
//          117  stop the extraction and, unless an installed copy is
//               registered, remove exactly what this run's extraction
//               created (files, then the folders it created once empty),
//               then the temporary contents file; nothing else is deleted
//          0    a failed run: the same removal as 117
//          116  delete "<product data folder>\LiveUpdate\Upgrade.cfg"
//        then end the loop
//   A cancel from outside (WM_CLOSE or Escape reaching the hidden dialog)
//   removes what this run extracted as 117 does, and ends the loop without
//   a quit reason.
//   118  pause the extraction (when it has a pause event)
//   119  resume it
//
// Initialisation hands the dialog's window to |on_init| (the run-mode
// selection in the installer); when that returns false the run has no
// page, and the dialog quits with reason 0.
//
// Threads: user-interface thread only. The worker reports to the page
// windows, never to the dialog.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/embedded_package.h"
#include "app/exit_codes.h"
#include "base/win/thread_checker.h"
#include "workers/compress_dir.h"

namespace zem::app {

class CinstallDlg {
 public:
  using InitHook = std::function<bool(HWND dialog)>;

  // |resources| holds the dialog template, the icon and the product
  // package (the program's own module).
  CinstallDlg(HINSTANCE resources, InitHook on_init);
  ~CinstallDlg();
  CinstallDlg(const CinstallDlg&) = delete;
  CinstallDlg& operator=(const CinstallDlg&) = delete;

  // Creates the dialog from template 102 without a parent and runs its
  // modal loop. Returns the quit reason: kNoQuitReason when the loop ended
  // without a quit command, kQuitPlainClose (a failed run) when the dialog
  // could not be created.
  LPARAM RunModal();

  const std::wstring& install_folder() const { return install_folder_; }
  workers::CCompressDir& extraction_worker() { return worker_; }
  // Asked before the product is extracted: false (a damaged product, its
  // notice shown) ends the run with reason 0 instead. None: always extract.
  void SetProductGate(std::function<bool()> gate) { product_gate_ = std::move(gate); }

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  BOOL OnInitDialog();
  void OnSetupCommand(WPARAM code, LPARAM argument);
  void StartProductExtraction(HWND report_window);
  void ReportExtractionNotStarted(HWND report_window);
  void Quit(LPARAM reason);
  // Stops the extraction and removes what it created, unless an installed
  // copy is registered.
  void AbandonExtraction();
  void RemoveAbandonedExtraction();

  win::ThreadChecker ui_thread_;
  HINSTANCE resources_;
  InitHook on_init_;
  std::function<bool()> product_gate_;
  HICON icon_ = nullptr;   // shared icon from the module: never destroyed
  int show_flag_ = 0;      // 0: the dialog refuses to be shown
  workers::CCompressDir worker_;
  std::wstring install_folder_;
  // Folders the page made for the run (ExtractRequest::created_folders).
  std::vector<std::wstring> prepared_folders_;
  EmbeddedPackage product_;
  HWND window_ = nullptr;
  LPARAM quit_reason_ = kNoQuitReason;
};

}  // namespace zem::app
