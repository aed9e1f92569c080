// CEDSetupGuide (page 2403, layout "CEDSetupGuide"): the install for users
// who choose the folder. Three views: the folder view 5013 (folder box
// 5017, Browse 5018, back to the welcome page 5027, Install 5026), the
// progress view 5032 (status 5034, bar 5035, percent 5036, Cancel 5037)
// and the finish view 5039 (Try-it-now 5045, start-at-boot box 5043).
//
// The welcome page opens it visible and sends "SetSetupDir" (folder) after
// its window was created. Install checks the folder box (trailing
// separators removed, an empty path refused, "\ZEM" appended unless the
// last part already is ZEM, the folder created with its parents) and the
// free space (strictly more than 70 MiB), closes a running client when the
// user agrees, then runs the same extraction and install sequence as the
// one-click page (ui/pages/install_steps.h). Input errors are shown in the
// error balloon (CEDToolTips) at the folder box; the page stays in the
// folder view.
//
// Free space: read for the first two characters of the folder box when the
// page is decorated, when the box is clicked and after Browse; typing does
// not read it again, so Install checks the drive last read.
//
// Setup messages: handled under the page lock; a report that arrives
// while the cancel prompt is open is not acted on, except that a
// completion (105, 111) is kept and acted on once the prompt closes with
// "continue". A copy failure the user does not retry ends the run (117)
// 10 ms after the percent reaches 100, instead of the finish view.
//
// The run-wide counters (files extracted, last percent) are the wizard's
// own, shared by every wizard page of the process;
// ResetRunCountersForTesting sets them to 0.
//
// Install worker: owned by the page; stopped when the run ends unfinished,
// waited for by the page's destruction otherwise.
//
// Threads: user-interface thread only; the workers report from theirs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "workers/install.h"
#include "ui/pages/install_steps.h"
#include "ui/pages/page_support.h"
#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {

class CEDSetupGuide : public page_base2, public CTimerHelper, public CMutexHelperBase {
 public:
  static constexpr int kPageId = 2403;
  static constexpr wchar_t kLayout[] = L"CEDSetupGuide";

  // Controls.
  static constexpr int kFolderView = 5013;
  static constexpr int kFolderBox = 5017;
  static constexpr int kBrowseButton = 5018;
  static constexpr int kInstallButton = 5026;
  static constexpr int kBackButton = 5027;
  static constexpr int kProgressView = 5032;
  static constexpr int kStatusText = 5034;
  static constexpr int kProgressBar = 5035;
  static constexpr int kPercentText = 5036;
  static constexpr int kCancelButton = 5037;
  static constexpr int kFinishView = 5039;
  // Not in the shipped layout; OnBtnFinish starts the client when present
  // and ticked.
  static constexpr int kStartNowBox = 5042;
  static constexpr int kStartAtBootBox = 5043;
  static constexpr int kTryNowButton = 5045;

  static constexpr UINT kCopyFailedEndMs = 10;

  CEDSetupGuide();
  // Waits for a running install worker.
  ~CEDSetupGuide() override;

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  // "SetSetupDir" (folder): the install folder, shown in the folder box.
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;
  void OnAttach() override;
  void InitDecorate() override;
  // The 10 ms end after a declined copy failure: OnCancel.
  void OnTimer() override;

  void RefreshFreeSpace();
  void OnBtnBrowse();
  // Install (5026): the checks, the running client, then the extraction.
  void OnOptionNext();
  // A WM_SETUP_MSG record (wParam as delivered).
  void OnProcessSetupMsg(WPARAM record);
  void FinishSetup();
  // 1 folder view, 2 progress view, 3 finish view (or, after a declined
  // copy failure, the 10 ms timer); above 3 nothing.
  void GoToStep(int step);
  void SetProgress(int percent);
  void OnBtnFinish();
  void OnBtnTryNow();
  void OnBtnBack();
  void DoPostExitApp(bool finished);
  // The product's extraction failed: the failure notice, then the run ends
  // with 1603 (see EndRunAsFailed); no install step runs after it.
  void FailRun();
  // True when the window may close.
  bool DoCloseQuery();
  void OnInstallCancel();
  void OnCancel();
  void HidePage();

  int step() const { return step_; }
  bool prompt_open() const { return prompt_open_; }
  bool quitting() const { return quitting_; }
  bool copy_failed() const { return copy_failed_; }
  double free_space_mib() const { return free_space_mib_; }
  const std::wstring& install_folder() const { return install_folder_; }
  const std::wstring& status_text() const { return status_text_; }
  // The folder box's text.
  std::wstring FolderBoxText() const;

  // Run-wide counters.
  static int extracted_count();
  static int last_percent();
  static void ResetRunCountersForTesting();

 protected:
  // What the page does to the machine, one place each.
  // Free bytes of |drive| ("C:"), through GetDiskFreeSpaceExW looked up at
  // run time; false when it is missing or fails.
  virtual bool ReadFreeBytes(const std::wstring& drive, uint64_t* free_bytes);
  // The shell's folder dialog over the page's window, the installer's own
  // path pre-selected; false when the user cancels.
  virtual bool BrowseForFolder(std::wstring* folder);
  virtual bool FolderExists(const std::wstring& folder);
  // Creates |folder| with its missing parents; outside Program Files each
  // with the admin-only access list (system/install_folder.h).
  virtual bool CreateFolderTree(const std::wstring& folder);
  virtual bool ClientRunning();
  // Ends "ZEM.exe", then "ZEM-Guard.exe".
  virtual void EndClientProcesses();
  virtual void EndGuardProcess();
  // Installs the VC runtime from the install folder when it is missing,
  // and waits for it.
  virtual void EnsureVcRuntime();
  [[nodiscard]] virtual bool StartInstallWorker();
  virtual void LaunchClient();
  virtual void CreateStartupEntry();
  virtual bool DeleteProductFile(const std::wstring& path);
  virtual bool InstallWorkerRunning();
  virtual void StopInstallWorker();
  // Pops up the error balloon at the folder box with UI strings |title_id|
  // and |text_id|; returns when it has closed.
  virtual void ShowInputError(int title_id, int text_id);

 private:
  void HandleSetupMsg(SetupMsg& msg);
  void ReplayHeldCompletions();
  void SetFolderBoxText(const std::wstring& text);
  // The running-client step of Install; false when the run stops here.
  bool CloseRunningClient();

  int step_ = 1;
  bool prompt_open_ = false;
  std::wstring install_folder_;
  // The folders CreateFolderTree made, the outermost first (they go again,
  // when empty, if the run ends early).
  std::vector<std::wstring> created_folders_;
  bool want_desktop_shortcut_ = true;
  bool want_quick_launch_ = true;
  workers::CInstall install_;
  bool quitting_ = false;
  bool copy_failed_ = false;
  double free_space_mib_ = 0.0;
  zem::win::ComPtr<IUnknown> animator_;
  std::wstring status_text_;
  HeldCompletions held_completions_;
};

}  // namespace zem::ui::pages
