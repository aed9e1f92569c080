// Support for the page tests: the real skin engine from the staged setup
// module with the real pages registered, a recorder in place of the shell's
// notification-area call, control reads through the engine, a way to act
// inside a prompt's modal loop, and a scratch redirection of HKLM.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/win/scoped_resource.h"
#include "skin_api/skin_interfaces.h"
#include "ui/pages/page_support.h"
#include "machine/real_run_machine.h"
#include "ui/pages/run_machine.h"
#include "ui/pages/run_session.h"
#include "ui/pages/setup_retry.h"
#include "ui/win/page_base2.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages::testing {

// One Shell_NotifyIconW call as the tray icon made it.
struct ShellCall {
  DWORD message;
  NOTIFYICONDATAW data;
};

// The run's machine in the page tests: it records what a run does instead
// of doing it. Actions, in order: "end client", "launch <client path>",
// "register <path>", "unregister <path>", "runtime", "delete <path>",
// "create <folder>" (fake folders only), "shortcuts",
// "startup", "worker" (either worker), "stop worker", "remove earlier
// <uninstaller> <parameters>".
// What the detect step reads comes from the real registry and file system
// (tests redirect HKLM), and the earlier installation's removal runs for
// real (real_earlier_removal), both through the real machine.
class RecordingMachine : public RunMachine {
 public:
  std::vector<std::wstring> actions;
  std::vector<ShellCall> shell_calls;
  // Processes: whether the client runs (both checks); how often it was
  // ended.
  bool client_running = false;
  int client_ended = 0;
  // Workers: a start that fails; the real thread instead of a record.
  bool worker_fails = false;
  bool real_workers = false;
  // The uninstall worker's last job.
  UninstallWorkerJob uninstall_job;
  // The earlier installation: removed for real (else recorded, and nothing
  // to wait for).
  bool real_earlier_removal = true;
  // Folders: the real file system, or folders that exist once "created"
  // (and creation that fails); free bytes per drive ("C:") and the drives
  // read.
  bool real_folders = true;
  bool create_fails = false;
  bool refuse_folders = false;  // PrepareInstallFolder refuses every folder (a link, a filled folder)
  bool runtime_never_ends = false;
  std::map<std::wstring, uint64_t> free_bytes;
  std::vector<std::wstring> drives_read;

  // A folder that exists (without real_folders).
  void AddExistingFolder(const std::wstring& folder) { made_folders_.push_back(folder); }

  // Forgets what was done and made so far (the settings stay).
  void ForgetActions() {
    actions.clear();
    drives_read.clear();
    made_folders_.clear();
  }

  bool ClientRunning() override { return client_running; }
  bool ClientProcessRunning() override { return client_running; }
  std::wstring RegisteredUninstaller() override;
  std::wstring RecordedInstallFolder() override;
  std::wstring DefaultInstallFolder() override;
  bool FileExists(const std::wstring& path) override;
  bool EarlierUninstallerMayRun(const std::wstring& path) override;
  void EndClientProcesses() override;
  void EndGuardProcess() override {}
  void LaunchClient(const std::wstring& folder) override;
  EarlierRemoval StartEarlierRemoval(const std::wstring& uninstaller, const std::wstring& parameters,
                                     const std::wstring& log, const std::wstring& folder) override;
  bool EarlierRemovalRunning() override;
  bool WaitForEarlierRemoval(DWORD limit_ms) override;
  bool RegisterDll(const std::wstring& path) override { return Log(L"register " + path), true; }
  bool UnregisterDll(const std::wstring& path) override { return Log(L"unregister " + path), true; }
  // Logs "runtime"; with runtime_never_ends the install "runs" for ever (an
  // event nobody sets stands for msiexec).
  RuntimeStart StartVcRuntime(const std::wstring&, win::ScopedHandle* process) override;
  bool DeleteProductFile(const std::wstring& path) override { return Log(L"delete " + path), true; }
  bool FolderExists(const std::wstring& folder) override;
  InstallFolderPrep PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                         std::vector<std::wstring>* created) override;
  bool MarkInstallFolder(const std::wstring& folder) override;
  bool ReadFreeBytes(const std::wstring& drive, uint64_t* bytes) override;
  void CreateShortcuts(const std::wstring&, LinkScope) override { Log(L"shortcuts"); }
  void CreateStartupEntry(const std::wstring&, LinkScope) override { Log(L"startup"); }
  std::unique_ptr<RunWorker> StartInstallWorker(const InstallWorkerJob& job) override;
  std::unique_ptr<RunWorker> StartUninstallWorker(const UninstallWorkerJob& job) override;
  BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data) override;

 private:
  void Log(const std::wstring& action) { actions.push_back(action); }
  std::vector<std::wstring> made_folders_;
};

// The test's machine and session (fresh for each test), and the shell
// calls its tray icon made.
RecordingMachine& Machine();
RunSession& Session();
RunContext& Context();
std::vector<ShellCall>& ShellCalls();
void ClearShellCalls();

// Makes the pages of |page_id| with |create| instead of the table's row,
// until the test ends.
void OverridePage(int page_id, std::function<page_base2*(RunSession&)> create);
template <typename Page>
void OverridePageWith(int page_id) {
  OverridePage(page_id, [](RunSession& session) -> page_base2* {
    if constexpr (std::is_constructible_v<Page, RunSession&>) {
      return new Page(session);
    } else {
      return new Page();
    }
  });
}

// Loads the engine from the staged setup module; makes a fresh machine, a
// session whose context names the staged module with an empty
// configuration, and the real page table for it. TearDown undoes all of it.
class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The newest page in the page list as |Page| (null when it is another
// class).
template <typename Page>
Page* NewestPage() {
  size_t count = PageCount();
  return count ? dynamic_cast<Page*>(PageAt(count - 1)) : nullptr;
}

// The window object's root view.
ISkinView* RootView(ISkinWindow* window);
// The text of control |id| (ISkinText; for an edit box ISkinEdit); empty
// when missing.
std::wstring ControlText(ISkinView* root, int id);
std::wstring EditText(ISkinView* root, int id);
// The progress bar's position; -1 when missing.
int ProgressPosition(ISkinView* root, int id);
DWORD ControlState(ISkinView* root, int id);

// Runs |inside| once from a thread timer |delay_ms| after the call, so that
// it runs in whatever modal loop is running by then; then calls |run| and
// returns. The timer is gone afterwards.
void RunWithActionInside(const std::function<void()>& run, const std::function<void()>& inside,
                         UINT delay_ms = 30);

// A retry prompt that ends itself with Answer() 20 ms after it was
// decorated, and records the file path of each decoration.
class AnsweringRetry : public CEDSetupRetry {
 public:
  static int& Answer() {
    static int answer = kPromptConfirm;
    return answer;
  }
  static std::vector<std::wstring>& Files() {
    static std::vector<std::wstring> files;
    return files;
  }
  static std::vector<int>& Modes() {
    static std::vector<int> modes;
    return modes;
  }
  void InitDecorate() override {
    CEDSetupRetry::InitDecorate();
    Files().push_back(file_path());
    Modes().push_back(mode());
    BindTimerWindow(WindowHandle());
    SetTimer(20);
  }
  void OnTimer() override {
    KillTimer();
    EndModalWith(Answer());
  }
};

// Redirects HKEY_LOCAL_MACHINE of this process to a fresh scratch key below
// HKCU; destruction restores it and deletes the scratch key.
class ScratchHklm {
 public:
  ScratchHklm();
  ~ScratchHklm();
  ScratchHklm(const ScratchHklm&) = delete;
  ScratchHklm& operator=(const ScratchHklm&) = delete;
  bool ok() const { return ok_; }

 private:
  std::wstring path_;
  win::ScopedRegKey key_;
  bool ok_ = false;
};

// Sets HKLM\...\Uninstall\ZEM "UninstallString".
void SetRegisteredUninstaller(const std::wstring& value);

// Hands |page| one record the way its sender delivers it: |posted|, on the
// heap (the page frees it); otherwise sent, owned here. Returns the handled
// field the page left in a sent record (0 for a posted one).
template <typename Page>
int FeedSetupMsg(Page* page, bool posted, int code, int value, const std::wstring& text) {
  if (posted) {
    SetupMsg* msg = setup_msgs::NewSetupMsg();
    msg->code = code, msg->value = value, msg->text = text;
    msg->delivery = setup_msgs::SetupMsgDelivery::kPosted;
    page->OnProcessSetupMsg(reinterpret_cast<WPARAM>(msg));
    return 0;
  }
  SetupMsg msg;
  msg.code = code, msg.value = value, msg.text = text;
  msg.delivery = setup_msgs::SetupMsgDelivery::kSent;
  page->OnProcessSetupMsg(reinterpret_cast<WPARAM>(&msg));
  return msg.handled;
}

}  // namespace zem::ui::pages::testing
