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
// user agrees, then begins the install run. Input errors are shown in the
// error balloon (CEDToolTips) at the folder box; the page stays in the
// folder view.
//
// Free space: read for the first two characters of the folder box when the
// page is decorated, when the box is clicked and after Browse; typing does
// not read it again, so Install checks the drive last read.
//
// The install itself is an install run (run/win/install_run.h) with the
// wizard's plan: a copy failure the user does not retry ends the run (117)
// 10 ms after the percent reaches 100, instead of the finish view.
//
// Threads: user-interface thread only; the workers report from theirs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pages/page_support.h"
#include "pages/run_names.h"
#include "pages/run_page.h"
#include "run/win/run_session.h"

namespace zem::ui::pages {

class CEDSetupGuide : public InstallRunPage {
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

  explicit CEDSetupGuide(RunSession& session);

  // "SetSetupDir" (folder): the install folder, shown in the folder box.
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;
  void OnAttach() override;
  void InitDecorate() override;

  void RefreshFreeSpace();
  void OnBtnBrowse();
  // Install (5026): the checks, the running client, then the run.
  void OnOptionNext();
  // 1 folder view, 2 progress view, 3 finish view.
  void GoToStep(int step);
  void OnBtnBack();

  int step() const;
  double free_space_mib() const { return free_space_mib_; }
  const std::wstring& install_folder() const { return install_folder_; }
  // The folder box's text.
  std::wstring FolderBoxText() const;

 private:
  // The run context's folder dialog, or else the shell's over the page's
  // window, the installer's own path pre-selected; false when the user
  // cancels.
  bool BrowseForFolder(std::wstring* folder);
  // Pops up the error balloon (CEDToolTips) at the folder box with UI
  // strings |title_id| and |text_id|; returns when it has closed.
  void ShowInputError(int title_id, int text_id);
  void SetFolderBoxText(const std::wstring& text);
  // Hands the run the wizard's plan and the install folder.
  void UpdateRun();
  // Creates the folder with its missing parents (outside Program Files each
  // with the admin-only access list), takes over an empty one, or refuses
  // it (system/install_folder.h). kFailed when no folder is there after.
  InstallFolderPrep PrepareFolder(const std::wstring& folder);
  void OnClick(int control_id) override;
  // InstallView: the views and the boxes of this page.
  void ShowPhase(InstallPhase phase) override;
  bool Ticked(InstallBox box) override;

  std::wstring install_folder_;
  // The folders PrepareFolder made, the outermost first (they go again,
  // when empty, if the run ends early).
  std::vector<std::wstring> created_folders_;
  bool want_desktop_shortcut_ = true;
  bool want_quick_launch_ = true;
  double free_space_mib_ = 0.0;
};

}  // namespace zem::ui::pages
