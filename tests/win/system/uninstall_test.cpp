// CUninstall in its three configurations on a scratch machine holding an
// installation of the demo product, with the reports a page receives.
#include "workers/uninstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "system/install_marker.h"
#include "system/product_installation.h"
#include "system/reg_process.h"
#include "system/shortcut.h"
#include "tests/win/system/product_machine.h"
#include "protocol/win/setup_messages.h"

namespace zem::system {
namespace {

using testing::Exists;
using testing::Report;
using testing::ReportWindow;
using testing::WriteBytes;
using workers::CUninstall;
using workers::CUninstallBody;

// File names below |folder|, skipping the folders a removal keeps.
void CollectFiles(const std::wstring& folder, std::multiset<std::wstring>* names) {
  WIN32_FIND_DATAW entry;
  win::ScopedFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!find.IsValid()) return;
  do {
    std::wstring name = entry.cFileName;
    // The test is repeated at every depth, so a folder with one of the kept names is skipped
    // wherever it lies. Without the two dot entries here the recursion would not end.
    if (name == L"." || name == L".." || name == L"Application Data" || name == L"setupmodule") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectFiles(folder + L"\\" + name, names);
    } else {
      // Bare names are collected, as the file reports carry no path. The same name may occur in
      // several folders, which is why the set keeps duplicates.
      names->insert(name);
    }
  } while (::FindNextFileW(find.Get(), &entry));
}

// Leaves the order of the worker's steps: file reports are sent rather than posted and drop out,
// and so do the posted 113 reports for folders, which depend on the folder tree.
std::vector<int> PostedCodesWithout113(const std::vector<Report>& reports) {
  std::vector<int> codes;
  for (const Report& report : reports) {
    if (report.posted && report.code != protocol::kMsgFileRemoved) codes.push_back(report.code);
  }
  return codes;
}

// Fixture for the removal tests. Tests that need a complete installation call Install, which also
// notes the files present; RunToEnd then drives the worker, and the Expect methods compare
// reports, disk and registry with that state. Other tests build small folders of their own, so
// Install is not part of the set-up.
class UninstallTest : public testing::ProductMachineTest {
 protected:
  // Everything an install leaves: files, records, links, start-up entry,
  // registered servers, a profile, and the folders a removal keeps.
  void Install() {
    // The first write succeeds if the folder is already there; otherwise the folder is made and
    // the write tried again.
    ASSERT_TRUE(WriteBytes(install_ + L"\\Application Data\\keep.txt", "") ||
                (::CreateDirectoryW((install_ + L"\\Application Data").c_str(), nullptr) &&
                 WriteBytes(install_ + L"\\Application Data\\keep.txt", "")));
    ::CreateDirectoryW((install_ + L"\\setupmodule").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(install_ + L"\\setupmodule\\x.txt", ""));
    RegProcess records(install_.c_str(), (install_ + L"\\build.ini").c_str());
    ASSERT_TRUE(records.WriteUninstallRegistry());
    ASSERT_TRUE(records.WriteCorvaneRegistry());
    MakeQuickLaunchFolder();
    CShortCut shortcuts(install_);
    ASSERT_TRUE(shortcuts.CreateProgramGroupShortcuts());
    ASSERT_TRUE(shortcuts.CreateDesktopShortcut());
    ASSERT_TRUE(shortcuts.CreateQuickLaunchShortcut());
    ASSERT_TRUE(CShortCut::CreateStartupShortcut(install_));
    ASSERT_TRUE(RegisterComDll(Dll1().c_str()));
    ASSERT_TRUE(RegisterComDll(Dll2().c_str()));
    // Registration runs in regsvr32 processes, so the keys appear some time after the calls above.
    // Waiting for the processes to go as well keeps a late one from holding a DLL or writing keys
    // while the removal under test runs.
    ASSERT_TRUE(testing::WaitFor([&] {
      return ServerRegistered(demo::kGlyphMotionClsid, Dll1()) && ServerRegistered(demo::kTalvoxClsid, Dll2()) &&
             !FindProcessByName(L"regsvr32.exe", nullptr);
    }));
    for (const wchar_t* file : {L"\\a.dat", L"\\sub\\b.dat"}) {
      std::wstring path = Profile() + file;
      // Makes the parent folders one by one. The search starts at index 3, behind the "C:\" part:
      // "C:\a\b\f.dat" gives "C:\a", then "C:\a\b". The file name has no backslash after it and is
      // not made a folder. Folders that exist already make the call fail, which does no harm here.
      for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
        ::CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
      }
      ASSERT_TRUE(WriteBytes(path, "profile"));
    }
    // Taken last, so that files the steps above may have put into the install folder are counted
    // too.
    CollectFiles(install_, &installed_files_);
  }

  void RunToEnd(CUninstall& worker, ReportWindow& window) {
    ASSERT_EQ(worker.Start(), 0);
    // The window belongs to this thread, and a sent report blocks the worker until this thread
    // handles it. Waiting for the worker without pumping would therefore hang at its first file
    // report.
    ASSERT_TRUE(window.PumpUntil([&] { return !worker.IsRunning(); }));
    ASSERT_TRUE(worker.WaitForEnd(30000));
    // Posted reports may still be queued when the worker has stopped running; without this last
    // round they would be missing from the window's list.
    window.PumpMessages();
    EXPECT_EQ(worker.RunResult(), 0);
  }

  // The file reports of the install folder: one per file, 2 for every
  // "uninst.exe", else 0 (the DLLs too: the worker lets regsvr32 finish
  // with them first).
  void ExpectInstallFileReports(const std::vector<Report>& reports) {
    std::multiset<std::wstring> reported;
    for (const Report& report : reports) {
      // Code 113 serves both files and folders: a file's report is sent with the bare name, a
      // folder's is posted with the full path.
      if (report.code != protocol::kMsgFileRemoved || report.posted) continue;
      reported.insert(report.text);
      EXPECT_EQ(report.value, report.text == L"uninst.exe" ? 2 : 0) << testing::Describe(report);
    }
    // Compared without regard to order, but with counts: a file reported twice or left out fails,
    // even if another file has the same name.
    EXPECT_EQ(reported, installed_files_) << testing::Describe(reports);
    EXPECT_TRUE(Exists(install_ + L"\\uninst.exe"));
    EXPECT_TRUE(Exists(install_ + L"\\Application Data\\keep.txt"));
    EXPECT_TRUE(Exists(install_ + L"\\setupmodule\\x.txt"));
    EXPECT_FALSE(Exists(install_ + L"\\ZEM.exe"));
    EXPECT_FALSE(Exists(install_ + L"\\source"));
    EXPECT_TRUE(Exists(install_));
  }

  void ExpectRecordsAndLinksGone() {
    EXPECT_FALSE(testing::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(testing::RegKeyExists(HKEY_CLASSES_ROOT, L"ZEM"));
    EXPECT_FALSE(testing::RegValueExists(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache",
                                         (install_ + L"\\ZEM.exe").c_str()));
    EXPECT_FALSE(testing::RegValueExists(HKEY_CURRENT_USER, kRunKey, L"ZEM"));
    EXPECT_FALSE(Exists(Group() + L"Nubiset.LNK"));
    EXPECT_FALSE(Exists(Group() + L"卸载.LNK"));
    EXPECT_FALSE(Exists(Group()));  // empty, so it went with its links
    EXPECT_FALSE(Exists(DesktopLink()));
    EXPECT_FALSE(Exists(QuickLaunchLink()));
  }

  std::multiset<std::wstring> installed_files_;
};

TEST_F(UninstallTest, ConfirmedRemovalWithProfile) {
  Install();
  ReportWindow window;
  CUninstall worker;
  worker.notifyWindow = window.hwnd();
  worker.installFolder = install_;
  worker.removeProfile = 1;
  worker.removeShortcutsAndRegistry = 1;
  worker.skipUnregistration = 0;
  RunToEnd(worker, window);
  const std::vector<Report>& reports = window.reports();

  // Two DLLs, four links and one registry report make seven. Since the codes are compared in
  // sequence, this also fixes the order of the steps: servers, then links, then registry.
  std::vector<int> posted = {110, 110, 112, 112, 112, 112, 108};
  EXPECT_EQ(PostedCodesWithout113(reports), posted) << testing::Describe(reports);
  std::vector<Report> dlls = {{110, 1, Dll1(), true}, {110, 1, Dll2(), true}};
  EXPECT_EQ(window.ReportsWithCode(110), dlls);
  std::vector<Report> shortcuts = {{112, 1, L"程序组快捷方式", true},
                                   {112, 1, L"桌面快捷方式", true},
                                   {112, 1, L"开机启动快捷方式", true},
                                   {112, 1, L"快速启动栏快捷方式", true}};
  EXPECT_EQ(window.ReportsWithCode(112), shortcuts);
  std::vector<Report> registry = {{108, 1, L"注册表信息", true}};
  EXPECT_EQ(window.ReportsWithCode(108), registry);

  ExpectInstallFileReports(reports);
  std::vector<Report> profile_files = window.ReportsWithCode(protocol::kMsgFileRemovedAlt);
  // Sorted by name, so the check does not depend on the order in which the profile's folders are
  // walked.
  std::sort(profile_files.begin(), profile_files.end(),
            [](const Report& a, const Report& b) { return a.text < b.text; });
  std::vector<Report> expected_profile = {{114, 0, L"a.dat", false}, {114, 0, L"b.dat", false}};
  EXPECT_EQ(profile_files, expected_profile);
  std::vector<Report> folders;
  for (const Report& report : reports) {
    if (report.code == protocol::kMsgFileRemoved && report.posted) folders.push_back(report);
  }
  auto has = [&](const Report& wanted) { return std::find(folders.begin(), folders.end(), wanted) != folders.end(); };
  // Value 0 for the install folder means that it is still there, as "uninst.exe" and the protected
  // folders remain in it; emptied folders report 1. Some expected folders are looked up rather
  // than the whole list compared.
  EXPECT_TRUE(has({113, 0, install_, true})) << testing::Describe(folders);
  EXPECT_TRUE(has({113, 1, install_ + L"\\source\\icons", true})) << testing::Describe(folders);
  EXPECT_TRUE(has({113, 1, Profile() + L"\\sub", true})) << testing::Describe(folders);
  EXPECT_TRUE(has({113, 1, Profile(), true})) << testing::Describe(folders);

  ExpectRecordsAndLinksGone();
  EXPECT_FALSE(Exists(Profile()));
  // The removal takes the profile folder but leaves the "ZEM" folder in the application data.
  EXPECT_TRUE(Exists(folders_.app_data + L"\\ZEM"));
  // regsvr32 had unregistered both servers before their files went.
  EXPECT_FALSE(ServerKeyExists(demo::kGlyphMotionClsid));
  EXPECT_FALSE(ServerKeyExists(demo::kTalvoxClsid));
}

TEST_F(UninstallTest, SilentRemovalKeepsTheProfile) {
  Install();
  ReportWindow window;
  CUninstall worker;
  worker.notifyWindow = window.hwnd();
  worker.installFolder = install_;
  worker.removeProfile = 0;
  worker.removeShortcutsAndRegistry = 1;
  // skipUnregistration is left at its initial value; the two 110 reports expected below show that
  // this means the servers are unregistered.
  RunToEnd(worker, window);
  std::vector<int> posted = {110, 110, 112, 112, 112, 112, 108};
  EXPECT_EQ(PostedCodesWithout113(window.reports()), posted) << testing::Describe(window.reports());
  EXPECT_TRUE(window.ReportsWithCode(protocol::kMsgFileRemovedAlt).empty());
  ExpectInstallFileReports(window.reports());
  ExpectRecordsAndLinksGone();
  EXPECT_TRUE(Exists(Profile() + L"\\sub\\b.dat"));
}

TEST_F(UninstallTest, UnattendedRemovalFromAnotherFolderLeavesRecordsAndServers) {
  Install();
  ReportWindow window;
  CUninstall worker;
  worker.notifyWindow = window.hwnd();
  worker.installFolder = install_;
  worker.removeShortcutsAndRegistry = 0;
  worker.skipUnregistration = 1;
  RunToEnd(worker, window);
  std::vector<Report> posted;
  for (const Report& report : window.reports()) {
    if (report.posted && report.code != protocol::kMsgFileRemoved) posted.push_back(report);
  }
  std::vector<Report> expected = {{110, 1, L"DLL反注册成功", true}, {108, 1, L"不改动注册表信息", true}};
  EXPECT_EQ(posted, expected) << testing::Describe(window.reports());
  ExpectInstallFileReports(window.reports());
  EXPECT_TRUE(testing::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_TRUE(testing::RegKeyExists(HKEY_CLASSES_ROOT, L"ZEM"));
  EXPECT_TRUE(Exists(DesktopLink()));
  EXPECT_TRUE(testing::RegValueExists(HKEY_CURRENT_USER, kRunKey, L"ZEM"));
  EXPECT_TRUE(ServerKeyExists(demo::kGlyphMotionClsid));
  EXPECT_TRUE(Exists(Profile()));
}

// Folders that hold no installation of the product are refused whole: no
// file is touched or reported, only the folder's 113 with value 0. An
// "uninst.exe" does not make a folder an installation (a copy of it run
// from the Desktop or Downloads must never empty that folder).
TEST_F(UninstallTest, RefusesFoldersWithoutAnInstallation) {
  struct Case {
    const wchar_t* folder;
    std::vector<const wchar_t*> files;  // relative paths; a trailing backslash makes a folder
  } cases[] = {
      {L"Downloads", {L"uninst.exe", L"letter.txt", L"photos\\", L"photos\\a.jpg"}},
      {L"Only what a removal keeps", {L"uninst.exe", L"Application Data\\", L"setupmodule\\",
                                      L"setupmodule\\skin.dat"}},
      {L"Documents", {L"letter.txt", L"photos\\", L"photos\\uninst.exe", L"photos\\ZEM.exe"}},
  };
  // The first two folders hold nothing but an "uninst.exe" and unrelated or protected content. In
  // the third, "ZEM.exe" lies one level down, and only the top level of the folder counts.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Describe(Report{0, 0, c.folder}));
    const std::wstring folder = scratch_.Join(c.folder);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* file : c.files) {
      std::wstring path = folder + L"\\" + file;
      // A folder has to come before its files in the list, because it is created here when its
      // turn comes.
      if (path.back() == L'\\') {
        ::CreateDirectoryW(path.c_str(), nullptr);
      } else {
        ASSERT_TRUE(WriteBytes(path, "the user's"));
      }
    }
    EXPECT_FALSE(HoldsProductInstallation(folder));
    ReportWindow window;
    CUninstall worker;
    worker.notifyWindow = window.hwnd();
    worker.installFolder = folder;
    worker.skipUnregistration = 1;
    RunToEnd(worker, window);
    EXPECT_TRUE(worker.FolderRefused());
    // A single 113 with the folder's own path: had the worker walked the folder, there would be
    // further 113 reports for the files in it.
    std::vector<Report> expected = {{113, 0, folder, true}};
    EXPECT_EQ(window.ReportsWithCode(113), expected) << testing::Describe(window.reports());
    for (const wchar_t* file : c.files) {
      EXPECT_TRUE(Exists(folder + L"\\" + file)) << testing::Describe(Report{0, 0, file});
    }
    // The refusal is part of the file step itself, so a direct call on this thread, outside a run,
    // gives the same answer.
    EXPECT_FALSE(worker.RemoveFiles());
  }
}

// The client executable or the product's build.ini makes an installation.
TEST_F(UninstallTest, WhatMakesAnInstallation) {
  // Names must match as a whole: "zem.exe.bak" and "Build.ini.old" begin like the right ones but
  // do not count. Next to "build.ini", the "uninst.exe" changes nothing.
  struct Case {
    std::vector<const wchar_t*> files;
    bool installation;
  } cases[] = {
      {{L"ZEM.exe"}, true},
      {{L"build.ini", L"uninst.exe"}, true},
      {{L"uninst.exe"}, false},
      {{L"zem.exe.bak", L"Build.ini.old"}, false},
      {{}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::wstring folder = scratch_.Join(L"case " + std::to_wstring(++n));
    ::CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* file : c.files) ASSERT_TRUE(WriteBytes(folder + L"\\" + file, "x"));
    EXPECT_EQ(HoldsProductInstallation(folder), c.installation) << n;
    // The folder may be given with or without a closing backslash, and the answer has to be the
    // same.
    EXPECT_EQ(HoldsProductInstallation(folder + L"\\"), c.installation) << n;
  }
  // Appending "\ZEM.exe" to an empty path would name a file in the root of the current drive, so
  // an empty folder must be answered with false.
  EXPECT_FALSE(HoldsProductInstallation(L""));
  EXPECT_TRUE(HoldsProductInstallation(install_));
}

// A folder an install marked as its own, with build.ini next to what a
// removal keeps: build.ini and the marker go, "uninst.exe", "Application
// Data" and "setupmodule" stay, and so does the folder.
TEST_F(UninstallTest, KeepsTheUninstallerAndItsProtectedFolders) {
  const std::wstring folder = scratch_.Join(L"kept");
  ::CreateDirectoryW(folder.c_str(), nullptr);
  ::CreateDirectoryW((folder + L"\\Application Data").c_str(), nullptr);
  ::CreateDirectoryW((folder + L"\\setupmodule").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(folder + L"\\uninst.exe", "stand-in"));
  ASSERT_TRUE(WriteBytes(folder + L"\\build.ini", "[build]\r\n"));
  ASSERT_TRUE(WriteBytes(folder + L"\\setupmodule\\skin.dat", "skin"));
  ASSERT_TRUE(WriteInstallMarker(folder));
  ReportWindow window;
  CUninstall worker;
  worker.notifyWindow = window.hwnd();
  worker.installFolder = folder;
  worker.skipUnregistration = 1;
  RunToEnd(worker, window);
  std::vector<Report> reports = window.ReportsWithCode(113);
  std::sort(reports.begin(), reports.end(), [](const Report& a, const Report& b) { return a.text < b.text; });
  std::vector<Report> expected = {{113, 0, folder, true},
                                  {113, 0, L"build.ini", false},
                                  {113, 0, kInstallMarkerName, false},
                                  {113, 2, L"uninst.exe", false}};
  // Both lists are sorted with the same comparison, so the expected order holds whatever text
  // kInstallMarkerName has and wherever the scratch folder lies.
  std::sort(expected.begin(), expected.end(), [](const Report& a, const Report& b) { return a.text < b.text; });
  EXPECT_EQ(reports, expected) << testing::Describe(window.reports());
  EXPECT_FALSE(Exists(folder + L"\\build.ini"));
  EXPECT_TRUE(Exists(folder + L"\\uninst.exe"));
  EXPECT_TRUE(Exists(folder + L"\\Application Data"));
  EXPECT_TRUE(Exists(folder + L"\\setupmodule\\skin.dat"));
}

TEST_F(UninstallTest, EmptyFolderSkipsOnlyTheFileRemoval) {
  Install();
  ReportWindow window;
  CUninstall worker;
  worker.notifyWindow = window.hwnd();
  worker.removeShortcutsAndRegistry = 1;
  worker.skipUnregistration = 1;
  RunToEnd(worker, window);
  // installFolder was left empty, so not even a folder report with value 0 arrives, while the four
  // links and the registry records are still removed.
  EXPECT_TRUE(window.ReportsWithCode(113).empty()) << testing::Describe(window.reports());
  EXPECT_EQ(window.ReportsWithCode(112).size(), 4u);
  EXPECT_EQ(window.ReportsWithCode(108).size(), 1u);
  EXPECT_FALSE(testing::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_TRUE(Exists(install_ + L"\\ZEM.exe"));
}

// The links and the start-up value go from where the uninstall entry says
// the install put them, whichever account runs the removal: an install as
// SYSTEM made them for all users (HKLM Run here), and the account's own
// value of the same name is not the installation's.
TEST_F(UninstallTest, RemovesTheStartupValueWhereTheEntryRecordsIt) {
  const std::wstring run = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  for (LinkScope scope : {LinkScope::kAllUsers, LinkScope::kCurrentUser}) {
    SCOPED_TRACE(LinkScopeText(scope)[0]);
    const LinkScope other = scope == LinkScope::kAllUsers ? LinkScope::kCurrentUser : LinkScope::kAllUsers;
    HKEY installed_root = scope == LinkScope::kAllUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY other_root = scope == LinkScope::kAllUsers ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    RegProcess records(install_.c_str(), (install_ + L"\\build.ini").c_str());
    // Has to be set before the entry is written, because the removal later learns the scope from
    // that entry.
    records.SetLinkScope(scope);
    ASSERT_TRUE(records.WriteUninstallRegistry());
    ASSERT_TRUE(CShortCut::CreateStartupShortcut(install_, scope));
    // A value of the same name under the other root, pointing to a different folder. If the
    // removal deleted from both roots, or from the wrong one, the check on other_root below would
    // fail.
    ASSERT_TRUE(CShortCut::CreateStartupShortcut(L"C:\\Someone Else", other));

    CUninstall worker;
    worker.installFolder = install_;
    // Called directly, without a thread or a window. The result is ignored, as this test is about
    // the start-up value alone.
    static_cast<void>(worker.RemoveShortcuts());
    EXPECT_FALSE(testing::RegValueExists(installed_root, run, L"ZEM"));
    EXPECT_EQ(testing::RegString(other_root, run, L"ZEM"), L"\"C:\\Someone Else\\ZEM.exe\"");
    // Clears the second value and the entry, so that the next round, with the two roots swapped,
    // does not find the records of this one.
    ASSERT_TRUE(CShortCut::DeleteStartupShortcut(other));
    ASSERT_TRUE(RegProcess::DeleteRegistry());
  }
}

// The using-declaration makes StopRequested public, so that the report hook in the next test can
// see when the stop has arrived.
class ObservableUninstallBody : public CUninstallBody {
 public:
  using CBaseThread::StopRequested;
};
using ObservableUninstall = workers::FinalWorker<ObservableUninstallBody>;

TEST_F(UninstallTest, StopIsHonouredBetweenSteps) {
  Install();
  // The hook below uses the worker, the event and |held| by reference. They are declared before
  // the window and so are destroyed after it.
  ObservableUninstall worker;
  win::ScopedHandle blocked(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The page's thread holds the first file report until the stop was
  // requested: the file step finishes, nothing after it runs.
  bool held = false;
  testing::ThreadReportWindow window([&](const Report& report) {
    // Holds the first sent file report and lets all others pass. As that report is sent, the
    // worker stays blocked in it until the hook returns.
    if (held || report.code != protocol::kMsgFileRemoved || report.posted) return;
    held = true;
    ::SetEvent(blocked.Get());
    // Polls the stop flag instead of waiting for Stop to return, as the worker cannot go on before
    // this hook ends. The limit of 30 seconds keeps a lost request from blocking for good.
    testing::WaitFor([&] { return worker.StopRequested(); }, 30000);
  });
  worker.notifyWindow = window.hwnd();
  worker.installFolder = install_;
  worker.removeProfile = 1;
  worker.removeShortcutsAndRegistry = 1;
  worker.skipUnregistration = 1;
  ASSERT_EQ(worker.Start(), 0);
  ASSERT_EQ(::WaitForSingleObject(blocked.Get(), 30000), WAIT_OBJECT_0);
  // By now the worker is known to be inside its first file report, so the request falls in the
  // middle of the file step and not before or after it.
  EXPECT_EQ(worker.Stop(), 0);
  // Posted reports may still wait in the queue of the window's thread; they have to be handled
  // before the list is copied.
  window.Sync();
  std::vector<Report> reports = window.reports();
  for (const Report& report : reports) {
    // 110 comes from the skipped unregistration and 113 from the file step. A 108, 112 or 114
    // would show that a later step had run.
    EXPECT_TRUE(report.code == 110 || report.code == 113) << testing::Describe(report);
  }
  EXPECT_FALSE(Exists(install_ + L"\\ZEM.exe"));  // the file step was finished
  // Records, link and profile are still there although the flags asked for their removal, because
  // those steps come after the file step.
  EXPECT_TRUE(testing::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_TRUE(Exists(DesktopLink()));
  EXPECT_TRUE(Exists(Profile() + L"\\a.dat"));
}

}  // namespace
}  // namespace zem::system
