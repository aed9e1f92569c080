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
#include "pages/page_support.h"
#include "pages/run_names.h"
#include "pages/setup_retry.h"
#include "run/win/run_machine.h"
#include "run/win/run_session.h"
#include "skin_api/skin_interfaces.h"
#include "tests/win/run/recording_machine.h"
#include "tests/win/run/run_test_support.h"
#include "ui/win/page_base2.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages::testing {

using ::zem::run::testing::FeedSetupMsg;
using ::zem::run::testing::RecordingMachine;
using ::zem::run::testing::ShellCall;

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

}  // namespace zem::ui::pages::testing
