// CEDSetupOneKey (page 2402, layout "CEDSetupOneKey"): installs the product
// without asking anything. When decorated it asks the main dialog to
// extract the product into its install folder (WM_SETUP_CMD 114), shows
// the progress of extraction (104 per file), registry records (107), DLL
// registration (109) and shortcuts (111) from the workers' reports, and
// ends on a finish view (Try-it-now 15019, start-at-boot box 15018).
// Unattended runs (silent, handset, incremental; opened hidden by the
// welcome page) finish and quit by themselves 10 ms after the finish view.
// An incremental update also unregisters DLLs and deletes files before the
// extraction and registers DLLs after it, as install_conf.xml lists them
// (run context).
//
// Before asking for the extraction (not in an incremental update) a
// missing install folder outside Program Files is created writable by
// administrators only (system/install_folder.h); the client is started for
// the desktop's user, never with the installer's rights
// (system/desktop_user_launch.h).
//
// Named calls (before the window is created): "NOSHOW", "Incremental",
// "Installed", "UsbPhone"; a non-empty first argument becomes the install
// folder.
//
// Setup messages: handled under the page lock (re-entrant: the page's own
// reports 109, 110, 111 and 113 arrive inside the handling of another).
// A report that arrives while the cancel prompt is open is not acted on,
// except that a completion (105, 111) is kept and acted on once the prompt
// closes with "continue", so the run never stops short of the finish view.
//
// The run-wide counters (files extracted, files deleted, last percent) are
// shared by every one-click page of the process, as the percent table
// needs them across pages; ResetRunCountersForTesting sets them to 0.
//
// Install worker: owned by the page. When the run ends unfinished the page
// stops it; a finished run lets it complete its shortcut steps, and the
// page's destruction (before the skin engine is unloaded) waits for it.
//
// Threads: user-interface thread only; the workers report from theirs.
#pragma once

#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "workers/install.h"
#include "ui/pages/install_steps.h"
#include "ui/pages/page_support.h"
#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {

class CEDSetupOneKey : public page_base2, public CTimerHelper, public CMutexHelperBase {
 public:
  static constexpr int kPageId = 2402;
  static constexpr wchar_t kLayout[] = L"CEDSetupOneKey";

  // Controls.
  static constexpr int kProgressView = 15007;
  static constexpr int kStatusText = 15009;
  static constexpr int kProgressBar = 15010;
  static constexpr int kPercentText = 15011;
  static constexpr int kCancelButton = 15012;
  static constexpr int kFinishView = 15014;
  static constexpr int kStartAtBootBox = 15018;
  static constexpr int kTryNowButton = 15019;

  static constexpr UINT kAutoFinishMs = 10;

  enum AutoFinishAction : int { kAutoNothing = 0, kAutoFinish = 1, kAutoCancel = 2 };

  CEDSetupOneKey();
  // Waits for a running install worker (see the header comment).
  ~CEDSetupOneKey() override;

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;
  void OnAttach() override;
  void InitDecorate() override;
  // The 10 ms end of an unattended run.
  void OnTimer() override;

  // A WM_SETUP_MSG record (wParam as delivered).
  void OnProcessSetupMsg(WPARAM record);
  // 1 progress view, 2 finish view; other values do nothing.
  void GoToStepPage(int step);
  // Sets the bar and the percent label; nothing above 100.
  void SetProgress(int percent);
  void FinishSetup();
  void OnBtnFinish();
  void OnBtnTryNow();
  void DoPostExitApp(bool finished);
  // True when the window may close.
  bool DoCloseQuery();
  void OnInstallCancel();
  void OnCancel();
  void HidePage();

  int step() const { return step_; }
  bool prompt_open() const { return prompt_open_; }
  bool quitting() const { return quitting_; }
  bool silent() const { return silent_; }
  bool incremental() const { return incremental_; }
  bool installed() const { return installed_; }
  bool handset() const { return handset_; }
  bool copy_failed() const { return copy_failed_; }
  int auto_finish_action() const { return auto_finish_action_; }
  const std::wstring& install_folder() const { return install_folder_; }
  const std::wstring& status_text() const { return status_text_; }

  // Run-wide counters.
  static int extracted_count();
  static int deleted_count();
  static int last_percent();
  static void ResetRunCountersForTesting();

  // The percent of the |k|-th extracted file (incremental: |add_count| add
  // entries) and of the |k|-th deleted file (|delete_count| delete entries).
  static int ExtractPercent(int k, bool incremental, int add_count);
  static int DeletePercent(int k, int delete_count);

 protected:
  // What the page does to the machine, one place each.
  virtual bool UnregisterDll(const std::wstring& path);
  virtual bool RegisterDll(const std::wstring& path);
  virtual bool DeleteProductFile(const std::wstring& path);
  // Installs the VC runtime from the install folder when it is missing,
  // and waits for it.
  virtual void EnsureVcRuntime();
  [[nodiscard]] virtual bool StartInstallWorker();
  virtual void LaunchClient(const std::wstring& client_path);
  // Desktop, quick launch and program group, in this order.
  virtual void CreateShortcuts();
  virtual void CreateStartupEntry();
  virtual void EndGuardProcess();
  // Whether the install worker runs; stops it.
  virtual bool InstallWorkerRunning();
  virtual void StopInstallWorker();

 private:
  void HandleSetupMsg(SetupMsg& msg);
  // Runs the cancel prompt (steps shared by DoCloseQuery and
  // OnInstallCancel); true when the user confirmed. |prompt_missing| is set
  // when the prompt could not be opened.
  bool RunCancelPrompt(bool* prompt_missing);
  // Acts on completions kept while the cancel prompt was open.
  void ReplayHeldCompletions();
  bool Unattended() const { return silent_ || incremental_ || handset_; }
  // The product's extraction failed: the run ends with 1603 (see
  // EndRunAsFailed); no install step runs after it.
  void FailRun();
  std::wstring ClientPath() const;
  std::wstring BuildIniPath() const;

  int step_ = 1;
  bool prompt_open_ = false;
  std::wstring install_folder_;
  workers::CInstall install_;
  bool quitting_ = false;
  bool silent_ = false;
  bool incremental_ = false;
  bool copy_failed_ = false;
  bool installed_ = false;
  bool handset_ = false;
  int auto_finish_action_ = kAutoNothing;
  zem::win::ComPtr<IUnknown> animator_;
  std::wstring status_text_;
  HeldCompletions held_completions_;
};

}  // namespace zem::ui::pages
