/*
 * Carries out an install's registration work on a worker thread, in a fixed order: registry
 * records, COM DLLs, shortcuts. Init and the public fields must be set before the thread starts,
 * since Run and its steps read them without a lock. Run ignores the steps' results and returns 0
 * even after a failure; outcomes reach the page through Notify, one message per action, and a stop
 * request is checked between steps.
 */
#include "workers/install.h"

#include <cstring>

#include "base/win/trace.h"
#include "config/win/ui_strings.h"
#include "system/environment.h"
#include "system/product_names.h"
#include "system/reg_process.h"
#include "system/shortcut.h"
#include "protocol/win/setup_messages.h"

namespace zem::workers {

using namespace ::zem::protocol;  // the reports, their records and codes

void CInstallBody::Init(HWND notify_window, const wchar_t* install_folder, const wchar_t* build_ini_path,
                    int32_t create_shortcuts, int32_t skip_registration) {
  notifyWindow = notify_window;
  if (install_folder) installFolder = install_folder;
  if (build_ini_path) buildIniPath = build_ini_path;
  createShortcuts = create_shortcuts;
  skipRegistration = skip_registration;
}

void CInstallBody::Notify(int32_t code, int32_t value, const std::wstring& text) const {
  SendSetupMsg(notifyWindow, code, value, text);
}

int32_t CInstallBody::Run() {
  win::Trace(__func__, installFolder);
  // Skipping still sends one successful report of each kind, so the page sees both stages pass
  // although nothing was written or registered.
  if (skipRegistration) {
    Notify(kMsgRegistryWritten, 1, config::LoadUiString(config::kUiRegistryWritten));
    if (StopRequested()) return 0;
    Notify(kMsgDllRegistered, 1, config::LoadUiString(config::kUiDllsRegistered));
  } else {
    // Each step reports every record, DLL and link it handles, with its
    // outcome, to the page, which decides; the summaries are for tests.
    static_cast<void>(UpdateRegistry());
    if (StopRequested()) return 0;
    static_cast<void>(RegisterDLLs());
  }
  if (StopRequested()) return 0;
  win::TraceMark("links");
  if (createShortcuts) {
    static_cast<void>(CreateShortCuts());
  } else {
    Notify(kMsgShortcutCreated, 1, config::LoadUiString(config::kUiShortcutsCreated));
  }
  return 0;
}

int CInstallBody::UpdateRegistry() {
  win::TraceMark("records");
  win::Trace(__func__, installFolder);
  system::RegProcess records(installFolder.c_str(), buildIniPath.c_str());
  // Size and link scope have to be handed over before WriteUninstallRegistry, which records them
  // in the uninstall entry.
  records.SetProductBytes(productBytes);
  records.SetLinkScope(linkScope);
  bool uninstall_entry = records.WriteUninstallRegistry();
  Notify(kMsgRegistryWritten, uninstall_entry ? 1 : 0, config::LoadUiString(config::kUiUninstallRegistryGroup));
  bool protocol = records.WriteCorvaneRegistry();
  Notify(kMsgRegistryWritten, protocol ? 1 : 0, config::LoadUiString(config::kUiProtocolRegistryGroup));
  // The second write is tried even when the first failed, so the page gets both reports; one
  // failure is enough to return 1.
  return (uninstall_entry && protocol) ? 0 : 1;
}

int CInstallBody::RegisterDLLs() {
  win::TraceMark("com");
  int failed = 0;
  for (const wchar_t* dll : {system::kComDll1, system::kComDll2}) {
    std::wstring path = installFolder + L"\\" + dll;
    // regsvr32's exit code tells whether the DLL registered; its wait is
    // bounded and gives way to a stop.
    win::ScopedHandle process;
    const bool started = system::RegisterComDll(path.c_str(), &process);
    // Starts as a failure, so a process whose exit code is never read cannot pass for a registered
    // DLL.
    DWORD code = 1;
    bool ended = false;
    if (started && process.IsValid()) {
      const ULONGLONG deadline = ::GetTickCount64() + kRegisterWaitMs;
      // Waiting in slices of 100 ms lets a stop request be noticed within about a tenth of a
      // second instead of after the full 60000 ms. Leaving through the break keeps ended false,
      // and regsvr32 is not terminated. The deadline is set anew for each DLL, so two that hang
      // can hold this step for about two minutes.
      while (!(ended = ::WaitForSingleObject(process.Get(), 100) == WAIT_OBJECT_0)) {
        if (StopRequested() || ::GetTickCount64() >= deadline) break;
      }
      if (ended && !::GetExitCodeProcess(process.Get(), &code)) code = 1;
    }
    const bool registered = started && ended && code == 0;
    win::Trace(__func__, path + (!started ? std::wstring(L": regsvr32 not started")
                                 : !ended ? std::wstring(L": regsvr32 did not end")
                                          : L": regsvr32 ended with " + std::to_wstring(code)));
    Notify(kMsgDllRegistered, registered ? 1 : 0, path);
    // The loop goes on after a failure, so the second DLL is still tried and reported.
    if (!registered) failed = 1;
  }
  return failed;
}

int CInstallBody::CreateShortCuts() {
  system::CShortCut shortcuts(installFolder, linkScope);
  int failed = 0;
  // Takes the result of an action already carried out, traces it, tells the page and notes a
  // failure in the enclosing function's variable.
  auto report = [&](const char* what, int text_id, bool ok) {
    // Widens the label character by character, which is right only for plain ASCII text such as
    // the literals passed below.
    win::Trace(__func__, std::wstring(what, what + strlen(what)) + (ok ? L": ok" : L": failed"));
    Notify(kMsgShortcutCreated, ok ? 1 : 0, config::LoadUiString(text_id));
    if (!ok) failed = 1;
  };
  if (programGroupShortcut) report("program group", config::kUiProgramGroupShortcut, shortcuts.CreateProgramGroupShortcuts());
  if (desktopShortcut) {
    // A link that was not chosen is deleted, so a repeated install matches the current choice. A
    // failed deletion shows only in the return value; the page gets no report for it.
    report("desktop", config::kUiDesktopShortcut, shortcuts.CreateDesktopShortcut());
  } else if (!system::CShortCut::DeleteDesktopShortcut(linkScope)) {
    failed = 1;  // the earlier install's link stays although it was not chosen
  }
  // The start-up step never writes the Run value (that is the user's choice
  // on the finish page); it renews the program group.
  if (startupShortcut) report("start-up step", config::kUiStartupShortcut, shortcuts.CreateProgramGroupShortcuts());
  if (quickLaunchShortcut) {
    report("quick launch", config::kUiQuickLaunchShortcut, shortcuts.CreateQuickLaunchShortcut());
  } else if (!system::CShortCut::DeleteQuickLaunchShortcut(linkScope)) {
    failed = 1;
  }
  return failed;
}

}  // namespace zem::workers
