// CInstall: the install worker. Once the product package has been
// extracted into the install folder, it writes the registry records,
// registers the two COM DLLs and creates the chosen shortcuts on a thread
// of its own, reporting each step to the page that started it.
//
// Configuration (on the page's thread, before Start): Init, then the four
// shortcut choices. The pages use:
//                      createShortcuts skipRegistration startup desktop quick group
//   wizard                   1               0            0   choice choice  1
//   one-click, handset       0               1            1     1      1     1
//   one-click, other         1               0            1     1      1     1
//
// Reports (WM_SETUP_MSG to notifyWindow, all SENT: the worker waits for the
// page's handler; the worker frees each record; nothing is delivered when
// notifyWindow is not a window at that moment):
//   107 UI 720 / UI 743, value = WriteUninstallRegistry / WriteCorvaneRegistry
//   109 each DLL's full path, value = RegisterComDll (launch only)
//   111 UI 699 program group, UI 713 desktop, UI 694 start-up step,
//       UI 760 quick launch; one for each requested kind, value = its result
// Skipped steps send 107 {UI 718, 1}, 109 {UI 715, 1}, 111 {UI 704, 1}.
// A normal run sends 107, 107, 109, 109, then one to four 111.
//
// The start-up step creates the program group again and reports that
// result; it never writes the start-up (Run) entry, which only the pages'
// finish steps write according to the user's choice.
//
// Threads: Run and the steps execute on the worker thread; the page's
// handler must never wait for the worker. Stop (from the page's thread) is
// honoured between steps; a step that has begun is finished. Stop must not
// be called from the handler of one of this worker's reports. Texts come
// from LoadUiString on the worker thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "system/link_scope.h"
#include "workers/base_thread.h"

namespace zem::workers {

class CInstallBody : public CBaseThread {
 public:
  // How long each regsvr32 is waited for.
  static constexpr DWORD kRegisterWaitMs = 60000;

  // Stores the configuration; a null string leaves its field as it was.
  // build_ini_path is normally install folder + "\build.ini".
  void Init(HWND notify_window, const wchar_t* install_folder, const wchar_t* build_ini_path,
            int32_t create_shortcuts, int32_t skip_registration);

  // Shortcut choices, set by the page after Init.
  int32_t startupShortcut = 0;
  int32_t desktopShortcut = 0;
  int32_t quickLaunchShortcut = 0;
  int32_t programGroupShortcut = 0;

  // Set by the page after Init too: the product's size for the uninstall
  // entry (the sum of the catalog's file lengths), and whose links these
  // are (system/link_scope.h; recorded in the uninstall entry).
  uint64_t productBytes = 0;
  system::LinkScope linkScope = system::LinkScope::kCurrentUser;

  // The three steps; 1 when one of the step's actions failed, else 0.
  // RegisterDLLs waits for each regsvr32 (up to kRegisterWaitMs): a DLL
  // counts as registered only when regsvr32 ended with 0.
  [[nodiscard]] int UpdateRegistry();
  [[nodiscard]] int RegisterDLLs();
  [[nodiscard]] int CreateShortCuts();

  HWND notify_window() const { return notifyWindow; }
  const std::wstring& install_folder() const { return installFolder; }
  const std::wstring& build_ini_path() const { return buildIniPath; }

 protected:
  CInstallBody() = default;
  ~CInstallBody() override = default;

  int32_t Run() override;  // returns 0

 private:
  void Notify(int32_t code, int32_t value, const std::wstring& text) const;

  HWND notifyWindow = nullptr;
  std::wstring installFolder;
  std::wstring buildIniPath;
  int32_t createShortcuts = 0;
  int32_t skipRegistration = 0;
};

// The usable worker (see workers/base_thread.h).
using CInstall = FinalWorker<CInstallBody>;

}  // namespace zem::workers
