// CUninstall: the uninstall worker. On a thread of its own it unregisters
// the two COM DLLs, deletes the install folder except "uninst.exe" and the
// folders "Application Data" and "setupmodule" (at any depth), removes the
// shortcuts, the start-up entry and the registry records, and, when asked,
// the user's profile folder (<application data>\ZEM\userhome).
//
// Configuration: the removal page sets the public fields before Start:
//                                         removeProfile  removeShortcutsAndRegistry  skipUnregistration
//   removal confirmed on the page         user's choice            1                        0
//   silent/unattended, recorded folder          0                  1                        0
//   unattended, another folder                  0                  0                        1
//
// Reports (WM_SETUP_MSG to notifyWindow):
//   110 each DLL's path, value = UnregisterComDll (launch only)   POSTED
//   110 {UI 705, 1} when skipUnregistration                        POSTED
//   113 a file name, 0 deleted / 2 kept or not deletable           SENT
//   113 a folder path, 1 removed / 0 not                           POSTED
//   114 a profile file name, 0 deleted / 2 not deletable           SENT
//   112 {UI 699 / 713 / 694 / 760, 1}, one per kind of shortcut    POSTED
//   108 {UI 761, 1} registry records removed                       POSTED
//   108 {UI 747, 1} registry left alone (removeShortcutsAndRegistry 0) POSTED
// Posted records belong to the page; sent ones are freed by the worker.
// Posted and sent reports may arrive out of order relative to each other.
//
// The DLL step waits (at most kUnregisterWaitMs, and not past a stop
// request) for its regsvr32 processes to end before the files go, so that
// regsvr32 finds the DLLs it is to unregister.
//
// Safety: the worker empties only the registered install folder or a folder
// that an install marked as its own ("uninst.dat" naming it), and only
// while it holds an installation of the product (the client executable or
// the product's "build.ini" in it); never a drive root, the Windows folder,
// a Program Files root, a profile root or a shell folder, whatever is in
// it (system/removal_guard.h). An "uninst.exe" alone does not count: a
// copy of the uninstaller run from the Desktop, a download folder or a
// drive root must never empty that folder. For any other folder nothing is
// deleted and the refusal is reported as the folder's 113 with value 0.
//
// Threads: the page's thread configures, starts, stops and destroys the
// worker and must keep handling messages while the worker runs (file
// reports are sent). Stop is honoured between steps; it must not be called
// from the handler of one of this worker's reports.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "workers/base_thread.h"

namespace zem::workers {

class CUninstallBody : public CBaseThread {
 public:
  static constexpr DWORD kUnregisterWaitMs = 60000;


  HWND notifyWindow = nullptr;
  std::wstring installFolder;  // without trailing backslash
  int32_t removeProfile = 0;
  int32_t removeShortcutsAndRegistry = 0;
  int32_t skipUnregistration = 0;

  // 1 when one of the two unregistrations could not be started, else 0.
  [[nodiscard]] int UnregisterDLLs();
  // False for an empty installFolder or a folder the guard refuses (nothing
  // deleted; FolderRefused() is true from then on); else true.
  [[nodiscard]] bool RemoveFiles();
  // Whether RemoveFiles refused the folder. Any thread; set before the
  // report of the refusal is posted.
  [[nodiscard]] bool FolderRefused() const { return folder_refused_.load(); }
  [[nodiscard]] int RemoveShortcuts();  // 1
  [[nodiscard]] int RemoveRegistry();   // 1
  void RemoveProfile();

 protected:
  CUninstallBody() = default;
  ~CUninstallBody() override = default;

  int32_t Run() override;  // returns 0

 private:
  void Post(int32_t code, int32_t value, const std::wstring& text) const;

  std::atomic<bool> folder_refused_{false};
};

// The usable worker (see workers/base_thread.h).
using CUninstall = FinalWorker<CUninstallBody>;

}  // namespace zem::workers
