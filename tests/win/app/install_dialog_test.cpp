// The hidden main dialog in-process, built from this test's own resources
// (dialog 102, icon 128 and a product package of a dozen files): it stays
// hidden, starts, pauses and resumes the product extraction on command,
// and undoes an abandoned extraction exactly.
#include "app/install_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "protocol/win/setup_messages.h"
#include "base/file_system.h"
#include "base/win/scoped_resource.h"
#include "tests/win/common/message_pump.h"
#include "tests/win/common/scratch_folder.h"

namespace zem::app {
namespace {

using zem::test::ScratchFolder;
using namespace zem::protocol;  // the message, its records and codes

// The product records of this test live under a scratch key: the dialog
// asks HKLM for an installed copy, and none must be found.
class ScratchMachineKey {
 public:
  ScratchMachineKey() {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      key_.Receive(), nullptr);
    ok_ = key_ && ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_.Get()) == ERROR_SUCCESS;
  }
  ~ScratchMachineKey() {
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    key_.Reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kPath);
  }
  bool ok() const { return ok_; }

 private:
  static constexpr wchar_t kPath[] = L"Software\\ZEM app tests\\HKLM";
  win::ScopedRegKey key_;
  bool ok_ = false;
};

// The page side: a plain window that takes the worker's reports and lets a
// test react to each (on the dialog's thread, inside the dialog's loop).
class ReportWindow {
 public:
  std::function<void(const SetupMsg&)> on_report;
  std::function<void()> on_timer;  // once, StartTimer's period after the call
  std::vector<int> codes;
  std::vector<std::wstring> files;

  ReportWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &ReportWindow::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZemDialogTestReports";
    ::RegisterClassW(&wc);
    window_.Reset(::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, wc.hInstance, this));
  }
  HWND get() const { return window_.Get(); }
  void StartTimer(UINT period_ms) { ::SetTimer(window_.Get(), 1, period_ms, nullptr); }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ReportWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_TIMER && self) {
      ::KillTimer(window, wparam);
      if (self->on_timer) self->on_timer();
      return 0;
    }
    if (message == WM_SETUP_MSG && self) {
      ReceivedSetupMsg record(wparam);
      self->codes.push_back(record->code);
      if (record->code == kMsgExtractFile) self->files.push_back(record->text);
      if (self->on_report) self->on_report(*record.get());
      return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  win::ScopedWindow window_;
};

void Command(HWND dialog, WPARAM code, LPARAM argument) {
  ::PostMessageW(dialog, WM_SETUP_CMD, code, argument);
}

LPARAM Extract(HWND dialog, const std::wstring& folder, HWND reports,
               std::vector<std::wstring> created_folders = {}) {
  auto* request = new ExtractRequest{folder, reports, std::move(created_folders)};
  Command(dialog, kCmdExtract, reinterpret_cast<LPARAM>(request));
  return 0;
}

// The main dialog extracting the test package into |folder| (the page made
// |created_folders| for it; the contents file is |temp_file|), with |end|
// called on the dialog's window once |files| files were reported.
struct EndedRun {
  LPARAM reason;       // what RunModal returned
  size_t files_seen;   // files reported in all
};
EndedRun RunExtractionEndedAfter(size_t files, const std::function<void(HWND)>& end, const std::wstring& folder,
                                 const std::wstring& temp_file, std::vector<std::wstring> created_folders = {}) {
  ReportWindow reports;
  HWND dialog_window = nullptr;
  CinstallDlg dialog(::GetModuleHandleW(nullptr), [&](HWND window) {
    dialog_window = window;
    Extract(window, folder, reports.get(), std::move(created_folders));
    return true;
  });
  dialog.extraction_worker().SetTempFile(temp_file);
  reports.on_report = [&](const SetupMsg& report) {
    // Posted: the dialog stops the worker after this handler has returned
    // (stopping a worker from inside its own sent report would deadlock).
    if (report.code == kMsgExtractFile && reports.files.size() == files) end(dialog_window);
  };
  const LPARAM reason = dialog.RunModal();
  return {reason, reports.files.size()};
}

std::set<std::wstring> Entries(const std::wstring& folder) {
  std::set<std::wstring> names;
  EXPECT_TRUE(EnumerateFolder(folder, [&](const std::wstring& name, bool) {
    if (name != L"." && name != L"..") names.insert(name);
  }));
  return names;
}

TEST(InstallDialogTest, StaysHiddenWithoutATaskbarButtonAndQuitsWithItsReason) {
  // The template is marked visible and the modal loop shows it: the dialog
  // must refuse. Checked once the loop is running.
  ReportWindow probe;
  HWND seen = nullptr;
  LONG_PTR ex_style = 0;
  bool visible_in_loop = true;
  CinstallDlg dialog(::GetModuleHandleW(nullptr), [&](HWND window) {
    seen = window;
    ex_style = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    probe.StartTimer(300);
    return true;
  });
  probe.on_timer = [&] {
    visible_in_loop = ::IsWindowVisible(seen) || ::ShowWindow(seen, SW_SHOW) || ::IsWindowVisible(seen);
    Command(seen, kCmdQuit, kQuitFinished);
  };
  EXPECT_EQ(dialog.RunModal(), kQuitFinished);
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(visible_in_loop);
  EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(ex_style & WS_EX_APPWINDOW);
  EXPECT_FALSE(::IsWindow(seen));  // destroyed with the loop
}

// The first page takes the keyboard when it opens; the hidden dialog must
// not take it back once its loop starts, or the user's first keys would go
// to a window nobody sees (an Escape there ended the run without a prompt).
TEST(InstallDialogTest, TheFirstPageKeepsTheKeyboard) {
  ReportWindow probe;
  HWND seen = nullptr;
  HWND page = nullptr;
  HWND focus_in_loop = nullptr;
  CinstallDlg dialog(::GetModuleHandleW(nullptr), [&](HWND window) {
    seen = window;
    page = ::CreateWindowExW(0, L"EDIT", L"first page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                             nullptr, nullptr, nullptr, nullptr);
    ::SetFocus(page);
    probe.StartTimer(300);
    return page != nullptr;
  });
  probe.on_timer = [&] {
    focus_in_loop = ::GetFocus();
    Command(seen, kCmdQuit, kQuitFinished);
  };
  EXPECT_EQ(dialog.RunModal(), kQuitFinished);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(focus_in_loop, page);
  ::DestroyWindow(page);
}

TEST(InstallDialogTest, NoFirstPageQuitsWithPlainClose) {
  CinstallDlg dialog(::GetModuleHandleW(nullptr), [](HWND) { return false; });
  EXPECT_EQ(dialog.RunModal(), kQuitPlainClose);
  EXPECT_EQ(ExitCodeForQuitReason(kQuitPlainClose), kExitFailed);
}

TEST(InstallDialogTest, ExitCodesForQuitReasons) {
  EXPECT_EQ(ExitCodeForQuitReason(kQuitFinished), kExitDone);
  EXPECT_EQ(ExitCodeForQuitReason(kQuitUninstalledWithData), kExitDone);
  EXPECT_EQ(ExitCodeForQuitReason(kQuitAbandoned), kExitUserCancelled);
  EXPECT_EQ(ExitCodeForQuitReason(kNoQuitReason), kExitUserCancelled);
}

// 118 at the third file holds the worker before the fourth; nothing comes
// while paused; 119 lets the rest through.
TEST(InstallDialogTest, PauseAndResumeTheProductExtraction) {
  ScratchFolder scratch(L"dialog pause");
  ReportWindow reports;
  HWND dialog_window = nullptr;
  size_t files_at_pause = 0;
  size_t files_after_pausing = 0;
  CinstallDlg dialog(::GetModuleHandleW(nullptr), [&](HWND window) {
    dialog_window = window;
    Extract(window, scratch.Join(L"ZEM"), reports.get());
    return true;
  });
  dialog.extraction_worker().SetTempFile(scratch.Join(L"temp.bin"));
  reports.on_report = [&](const SetupMsg& report) {
    if (report.code == kMsgExtractFile && reports.files.size() == 3) {
      // Sent, so the pause is in place before the worker goes on.
      ::SendMessageW(dialog_window, WM_SETUP_CMD, kCmdPause, 0);
      files_at_pause = reports.files.size();
      reports.StartTimer(500);
    }
    if (report.code == kMsgExtractEnded) Command(dialog_window, kCmdQuit, kQuitFinished);
  };
  reports.on_timer = [&] {
    files_after_pausing = reports.files.size();
    Command(dialog_window, kCmdResume, 0);
  };

  EXPECT_EQ(dialog.RunModal(), kQuitFinished);
  EXPECT_EQ(files_at_pause, 3u);
  EXPECT_EQ(files_after_pausing, 3u) << "a file was extracted while paused";
  EXPECT_GT(reports.files.size(), 3u);
  ASSERT_FALSE(reports.codes.empty());
  EXPECT_EQ(reports.codes.back(), kMsgExtractEnded);
  EXPECT_TRUE(zem::test::Exists(scratch.Join(L"ZEM\\skin_core.dll")));
  EXPECT_EQ(dialog.install_folder(), scratch.Join(L"ZEM"));
}

// A run that ends in the middle of the extraction, by a cancel (117), as
// failed (0), or closed from outside (WM_CLOSE reaching the hidden dialog):
// the user's own file in the chosen folder stays, and so does the folder;
// everything the extraction created goes, and so does the temporary
// contents file. The quit reason tells the exit code.
TEST(InstallDialogTest, AnEndedRunRemovesOnlyWhatTheExtractionCreated) {
  ScratchMachineKey machine;
  ASSERT_TRUE(machine.ok());
  struct Case {
    const char* what;
    UINT message;  // WM_SETUP_CMD (quit with |reason|) or WM_CLOSE
    LPARAM reason;
    LPARAM returned;
  } cases[] = {
      {"cancel", WM_SETUP_CMD, kQuitAbandoned, kQuitAbandoned},
      {"failed", WM_SETUP_CMD, kQuitPlainClose, kQuitPlainClose},
      {"closed from outside", WM_CLOSE, 0, kNoQuitReason},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch(L"dialog abandon");
    const std::wstring folder = scratch.Join(L"chosen");
    ASSERT_TRUE(CreateFolderTree(folder + L"\\skin"));
    ASSERT_TRUE(zem::test::WriteBytes(folder + L"\\notes.txt", "the user's"));
    ASSERT_TRUE(zem::test::WriteBytes(folder + L"\\skin\\mine.bmp", "the user's too"));

    const EndedRun run = RunExtractionEndedAfter(4, [&](HWND dialog) {
      if (c.message == WM_CLOSE) {
        ::PostMessageW(dialog, WM_CLOSE, 0, 0);
      } else {
        Command(dialog, kCmdQuit, c.reason);
      }
    }, folder, scratch.Join(L"temp.bin"));
    EXPECT_EQ(run.reason, c.returned);
    EXPECT_GE(run.files_seen, 4u);
    EXPECT_EQ(Entries(folder), (std::set<std::wstring>{L"notes.txt", L"skin"}));
    EXPECT_EQ(Entries(folder + L"\\skin"), (std::set<std::wstring>{L"mine.bmp"}));
    EXPECT_FALSE(zem::test::Exists(scratch.Join(L"temp.bin")));
  }
  EXPECT_EQ(ExitCodeForQuitReason(kQuitPlainClose), kExitFailed);
}

// The folders the page made for the run (a handset's folder and the missing
// ones above it) go again with the extracted files when the run ends early,
// each only when nothing else is in it.
TEST(InstallDialogTest, FoldersThePageMadeGoAgainWhenEmpty) {
  ScratchMachineKey machine;
  ASSERT_TRUE(machine.ok());
  for (bool user_file_above : {false, true}) {
    SCOPED_TRACE(user_file_above ? "a file of the user's above" : "nothing else");
    ScratchFolder scratch(L"dialog made folders");
    const std::wstring outer = scratch.Join(L"phone");
    const std::wstring folder = outer + L"\\ZEM";
    ASSERT_TRUE(CreateFolderTree(folder));
    if (user_file_above) {
      ASSERT_TRUE(zem::test::WriteBytes(outer + L"\\mine.txt", "the user's"));
    }

    const EndedRun run = RunExtractionEndedAfter(2, [](HWND dialog) { Command(dialog, kCmdQuit, kQuitPlainClose); },
                                                 folder, scratch.Join(L"temp.bin"), {outer, folder});
    EXPECT_EQ(run.reason, kQuitPlainClose);
    EXPECT_FALSE(zem::test::Exists(folder));
    EXPECT_EQ(zem::test::Exists(outer), user_file_above);
    if (user_file_above) {
      EXPECT_EQ(Entries(outer), (std::set<std::wstring>{L"mine.txt"}));
    }
  }
}

// An extraction that cannot start is reported to its page as an ended
// extraction with 0, so that the page ends the run instead of waiting for
// ever: here a second request while the first still runs.
TEST(InstallDialogTest, AnExtractionThatCannotStartIsReportedAsFailed) {
  ScratchFolder scratch(L"dialog no start");
  ReportWindow first;
  ReportWindow second;
  HWND dialog_window = nullptr;
  CinstallDlg dialog(::GetModuleHandleW(nullptr), [&](HWND window) {
    dialog_window = window;
    Extract(window, scratch.Join(L"one"), first.get());
    return true;
  });
  dialog.extraction_worker().SetTempFile(scratch.Join(L"temp.bin"));
  first.on_report = [&](const SetupMsg& report) {
    if (report.code == kMsgExtractFile && first.files.size() == 1) {
      ::SendMessageW(dialog_window, WM_SETUP_CMD, kCmdPause, 0);
      Extract(dialog_window, scratch.Join(L"two"), second.get());
    }
    if (report.code == kMsgExtractEnded) Command(dialog_window, kCmdQuit, kQuitFinished);
  };
  second.on_report = [&](const SetupMsg& report) {
    if (report.code == kMsgExtractEnded) {
      EXPECT_EQ(report.value, 0);
      Command(dialog_window, kCmdResume, 0);
    }
  };
  EXPECT_EQ(dialog.RunModal(), kQuitFinished);
  EXPECT_EQ(second.codes, std::vector<int>{kMsgExtractEnded});
  ASSERT_FALSE(first.codes.empty());
  EXPECT_EQ(first.codes.back(), kMsgExtractEnded);
}

// A main dialog that cannot be created (here: a module without template
// 102) ends the run as failed, not as cancelled by the user.
TEST(InstallDialogTest, ADialogThatCannotBeCreatedFails) {
  bool initialised = false;
  CinstallDlg dialog(::GetModuleHandleW(L"ntdll.dll"), [&](HWND) { return initialised = true; });
  EXPECT_EQ(dialog.RunModal(), kQuitPlainClose);
  EXPECT_FALSE(initialised);
}

// Quit 117 before any extraction started (a cancel on the welcome page):
// a contents file at the worker's name is not this run's and stays, and so
// does the chosen folder's content.
TEST(InstallDialogTest, AbandonBeforeAnyExtractionDeletesNoContentsFile) {
  ScratchMachineKey machine;
  ASSERT_TRUE(machine.ok());
  ScratchFolder scratch(L"dialog early abandon");
  const std::wstring foreign = scratch.Join(L"temp.bin");
  ASSERT_TRUE(zem::test::WriteBytes(foreign, "another program's"));
  CinstallDlg dialog(::GetModuleHandleW(nullptr), [&](HWND window) {
    Command(window, kCmdQuit, kQuitAbandoned);
    return true;
  });
  dialog.extraction_worker().SetTempFile(foreign);
  EXPECT_EQ(dialog.RunModal(), kQuitAbandoned);
  std::string text;
  EXPECT_TRUE(zem::test::ReadBytes(foreign, &text));
  EXPECT_EQ(text, "another program's");
}

// With an installed copy registered, an abandoned run deletes nothing.
TEST(InstallDialogTest, AbandonWithARegisteredInstallationDeletesNothing) {
  ScratchMachineKey machine;
  ASSERT_TRUE(machine.ok());
  ScratchFolder scratch(L"dialog registered");
  const std::wstring folder = scratch.Join(L"ZEM");
  {
    win::ScopedRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEM", 0,
                                nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
    std::wstring uninstaller = L"\"" + folder + L"\\uninst.exe\"";
    ::RegSetValueExW(key.Get(), L"UninstallString", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(uninstaller.c_str()),
                     static_cast<DWORD>((uninstaller.size() + 1) * sizeof(wchar_t)));
  }
  const EndedRun run = RunExtractionEndedAfter(2, [](HWND dialog) { Command(dialog, kCmdQuit, kQuitAbandoned); },
                                               folder, scratch.Join(L"temp.bin"));
  EXPECT_EQ(run.reason, kQuitAbandoned);
  EXPECT_FALSE(Entries(folder).empty());
}

}  // namespace
}  // namespace zem::app
