// Which folders an uninstall may empty, for real under Wine (registry
// redirected): the registered install folder and a folder marked by an
// install only; a folder that merely holds the client, a copy of an install
// folder, and this machine's drive roots, system, Program Files, profile
// and shell folders never.
#include "system/removal_guard.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <vector>

#include "system/install_marker.h"
#include "system/protected_folders.h"
#include "system/reg_process.h"
#include "tests/win/system/test_support.h"
#include "workers/uninstall.h"

namespace zem::system {
namespace {

using testing::Exists;
using testing::RegistryRedirect;
using testing::Report;
using testing::ReportWindow;
using testing::ScratchFolder;
using testing::WriteBytes;
using workers::CUninstall;

// DONT_VERIFY gives the path even when the folder does not exist on disk, so a bare Wine profile
// still yields one. A failed lookup returns an empty string. CoTaskMemFree accepts null and
// therefore runs on both outcomes.
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

TEST(RemovalGuard, MachineFoldersAreNeverRemoved) {
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  // One place appears in several spellings: "C:" has no backslash, and "C:\Program Files\.." is
  // the drive root once resolved. A plain text comparison with known paths would let these
  // through.
  std::vector<std::wstring> refused = {
      L"C:\\", L"C:", L"Z:\\", windows, std::wstring(windows) + L"\\system32", L"C:\\Program Files",
      L"C:\\Program Files (x86)", KnownFolder(FOLDERID_Profile), KnownFolder(FOLDERID_UserProfiles),
      KnownFolder(FOLDERID_Desktop), KnownFolder(FOLDERID_Documents), KnownFolder(FOLDERID_Downloads),
      L"C:\\users\\someone else", L"C:\\Program Files\\..",
  };
  for (const std::wstring& folder : refused) {
    // An empty entry means a KnownFolder lookup failed, so the check below it would say nothing
    // about the real folder.
    EXPECT_FALSE(folder.empty());
    EXPECT_TRUE(IsProtectedMachineFolder(folder)) << folder;
  }
  ScratchFolder scratch(L"zem guard scratch");
  // Being below a protected folder does not protect a folder: Downloads is refused above, yet
  // Downloads\ZEM must pass here.
  for (const std::wstring& folder : {std::wstring(L"C:\\Program Files\\ZEM"), std::wstring(L"D:\\Phone\\ZEM"), scratch.path(),
                                     KnownFolder(FOLDERID_Downloads) + L"\\ZEM"}) {
    EXPECT_FALSE(IsProtectedMachineFolder(folder)) << folder;
  }
}

class RemovalGuardTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so Register cannot write to the real
  // registry when the redirection did not succeed.
  void SetUp() override { ASSERT_TRUE(redirect_.ok()); }

  // A folder below the scratch folder holding |files| (each "x").
  std::wstring Folder(const std::wstring& name, std::vector<const wchar_t*> files) {
    const std::wstring folder = scratch_.Join(name);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* file : files) EXPECT_TRUE(WriteBytes(folder + L"\\" + file, "x"));
    return folder;
  }
  void Register(const std::wstring& folder) {
    RegProcess records(folder.c_str(), (folder + L"\\build.ini").c_str());
    ASSERT_TRUE(records.WriteUninstallRegistry());
  }

  RegistryRedirect redirect_;
  ScratchFolder scratch_{L"zem guard"};
};

TEST_F(RemovalGuardTest, OnlyRegisteredOrMarkedInstallFolders) {
  // This folder gets no marker and the next one is not registered, so the two allowed verdicts
  // prove each ground by itself.
  const std::wstring registered = Folder(L"Registered", {L"ZEM.exe", L"uninst.exe"});
  Register(registered);
  const std::wstring marked = Folder(L"Phone", {L"ZEM.exe", L"uninst.exe"});
  ASSERT_TRUE(WriteInstallMarker(marked));
  const std::wstring foreign = Folder(L"Tools", {L"ZEM.exe", L"build.ini", L"uninst.exe"});
  const std::wstring copied = Folder(L"Copy of Phone", {L"ZEM.exe", L"uninst.exe"});
  // The marker file is copied byte for byte and must still not count here, so a marker has to be
  // tied to the folder it was written for.
  ASSERT_TRUE(::CopyFileW((marked + L"\\uninst.dat").c_str(), (copied + L"\\uninst.dat").c_str(), FALSE));
  // The marker is there but ZEM.exe is not, which must give kNoInstallation rather than kNotOurs.
  const std::wstring empty_marked = Folder(L"Emptied", {L"uninst.exe"});
  ASSERT_TRUE(WriteInstallMarker(empty_marked));

  struct Case {
    std::wstring folder;
    RemovalVerdict verdict;
  } cases[] = {
      {registered, RemovalVerdict::kAllowed},
      {registered + L"\\", RemovalVerdict::kAllowed},
      {marked, RemovalVerdict::kAllowed},
      {foreign, RemovalVerdict::kNotOurs},
      {copied, RemovalVerdict::kNotOurs},
      {empty_marked, RemovalVerdict::kNoInstallation},
      {L"C:\\", RemovalVerdict::kProtectedFolder},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckInstallFolderRemoval(c.folder), c.verdict) << c.folder << ": "
                                                              << DescribeRemovalVerdict(c.verdict);
  }
}

// The uninstall worker on a folder that holds the client but is not ours
// (a copied uninst.exe run there): nothing in it is touched.
TEST_F(RemovalGuardTest, WorkerLeavesAForeignFolderWithTheClientAlone) {
  const std::wstring foreign = Folder(L"Foreign", {L"ZEM.exe", L"build.ini", L"uninst.exe", L"letter.txt"});
  ReportWindow window;
  CUninstall worker;
  worker.notifyWindow = window.hwnd();
  worker.installFolder = foreign;
  worker.skipUnregistration = 1;
  ASSERT_EQ(worker.Start(), 0);
  ASSERT_TRUE(window.PumpUntil([&] { return !worker.IsRunning(); }));
  // PumpUntil pumps first and asks afterwards, so a report posted between those two steps can
  // still be queued when the worker has stopped.
  window.PumpMessages();
  // The fields are code, value, text and posted. Comparing the whole list also fails on a second
  // report with code 113.
  std::vector<Report> expected = {{113, 0, foreign, true}};
  EXPECT_EQ(window.ReportsWithCode(113), expected) << testing::Describe(window.reports());
  for (const wchar_t* file : {L"ZEM.exe", L"build.ini", L"uninst.exe", L"letter.txt"}) {
    EXPECT_TRUE(Exists(foreign + L"\\" + file)) << file;
  }
}

}  // namespace
}  // namespace zem::system
