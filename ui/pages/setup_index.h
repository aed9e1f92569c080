// CEDSetupIndex (page 2401, layout "CEDSetupIndex"): the welcome page,
// opened in every run. When decorated it closes a running client (asking
// first in a normal run), looks for an earlier installation and removes it
// through that installation's own uninst.exe, then either waits for the
// user's choice (one-click 5007, wizard 5008; both enabled only while the
// agreement box 5010 is ticked) or goes on to the one-click page by itself
// (silent, handset, incremental and overwrite runs).
//
// Named calls (before the window is created): "NOSHOW" silent run,
// "Incremental" incremental update, "UsbPhone" (folder) handset run. A run
// is "silent" below when the silent or the handset flag is set.
//
// The earlier installation: in a handset run "<handset folder>\uninst.exe"
// only; otherwise the registered uninstaller path, and when no file exists
// there "C:\Program Files\ZEM\uninst.exe". Found when a file exists at the
// path chosen.
//
// The earlier uninstaller runs elevated only from a folder no ordinary user
// can change (inside Program Files, or secured by the installer); from any
// other folder the installer's own uninstall worker removes the earlier
// installation instead (RunMachine, workers/earlier_uninstaller.h), and the
// waits below find nothing to wait for.
//
// Waiting for the earlier uninstaller: it is started in a job object of its
// own (system/process_tree.h), so the wait covers exactly the processes
// this run started: the uninstaller and the working copy it starts, never
// another program that bears one of their names. A normal run blocks in
// DoUninst until they have ended (while still answering messages other
// threads send to this thread's windows); a silent run polls the job on a
// 1000 ms timer and then goes on. Both wait at most kUninstallLimitMs: an
// uninstaller still running then ends the run with 1603 (quit reason 0),
// since installing over a removal in progress would leave a broken
// installation. An uninstaller that cannot be started is not waited for.
//
// Threads: user-interface thread only.
#pragma once

#include <string>

#include "base/win/scoped_resource.h"
#include "system/process_tree.h"
#include "ui/pages/run_session.h"
#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {

class CEDSetupIndex : public page_base2, public CTimerHelper {
 public:
  static constexpr int kPageId = 2401;
  static constexpr wchar_t kLayout[] = L"CEDSetupIndex";

  // Controls.
  static constexpr int kOneKeyButton = 5007;
  static constexpr int kGuideButton = 5008;
  static constexpr int kAgreementBox = 5010;
  static constexpr int kAgreementLink = 5011;
  static constexpr int kCloseButton = 5056;

  static constexpr UINT kUninstallPollMs = 1000;
  static constexpr DWORD kUninstallLimitMs = 10 * 60 * 1000;

  explicit CEDSetupIndex(RunSession& session) : session_(session) {}

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;
  void OnAttach() override;
  void InitDecorate() override;
  // The silent run's wait for the earlier uninstaller.
  void OnTimer() override;

  // Enables both install buttons when the agreement box is ticked, else
  // disables them.
  void UpdateInstallButtons();
  // Step 2 of the decoration: sets the uninstaller path and the found flag.
  void FindEarlierInstallation();
  // Runs the earlier uninstaller ("NOSHOW" in a silent run, else
  // "NODeleteTemp"; "/LOG=" when the run context names a log) and waits for
  // it (see the header comment). False when the run ends here (the
  // uninstaller outlived the limit).
  bool DoUninst();
  void OnBtnOneKey();
  void OnBtnGuide();
  // Closes this page and ends the run as failed (1603): the next page could
  // not be opened.
  void EndRunWithoutPage();
  void ShowAgreement();
  void OnInstallCancel();

  // Tests shorten the wait for the earlier uninstaller.
  void set_uninstall_limit_ms(DWORD limit_ms) { uninstall_limit_ms_ = limit_ms; }

  bool silent() const { return silent_; }
  bool incremental() const { return incremental_; }
  bool handset() const { return handset_; }
  bool found() const { return found_; }
  const std::wstring& uninstaller_path() const { return uninstaller_path_; }
  const std::wstring& handset_folder() const { return handset_folder_; }

 protected:
  // Silent or handset.
  bool SilentRun() const { return silent_ || handset_; }

 private:
  // Starts the removal of the earlier installation: its uninstaller with
  // |parameters|, in the job |uninstaller_|, when it may run elevated;
  // otherwise the installer's own uninstall worker (done on return, so the
  // job is empty and the waits find nothing).
  void StartEarlierRemoval(const std::wstring& parameters);

  RunSession& session_;
  bool silent_ = false;
  bool incremental_ = false;
  bool found_ = false;
  bool handset_ = false;
  std::wstring uninstaller_path_;
  std::wstring handset_folder_;
  system::ProcessTree uninstaller_;  // the earlier uninstaller and its copy
  DWORD uninstall_limit_ms_ = kUninstallLimitMs;
  ULONGLONG uninstall_started_ms_ = 0;
};

// |path| with every occurrence of "\uninst.exe" removed.
std::wstring WithoutUninstallerName(std::wstring path);

}  // namespace zem::ui::pages
