// The records and links of an installation kept and put back exactly
// (registry redirected to scratch keys, shell folders to scratch folders),
// and the hard-linked copy an update stages from.
#include "system/install_snapshot.h"

#include <gtest/gtest.h>

#include "system/linked_copy.h"
#include "system/reg_process.h"
#include "system/shortcut.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::RegistryRedirect;
using testing::RegKeyExists;
using testing::RegSet;
using testing::RegString;
using testing::RegValueExists;
using testing::ScratchFolder;

const std::wstring kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEM";
const std::wstring kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kFolder = L"C:\\Program Files\\ZEM Demo";

class InstallSnapshotTest : public ::testing::Test {
 protected:
  InstallSnapshotTest()
      : folders_{scratch_.Join(L"Programs"), scratch_.Join(L"Desktop"), scratch_.Join(L"AppData")},
        redirect_(MakeFolders(folders_)) {}
  static const RegistryRedirect::ShellFolders& MakeFolders(const RegistryRedirect::ShellFolders& folders) {
    for (const std::wstring* folder : {&folders.programs, &folders.desktop, &folders.app_data}) {
      ::CreateDirectoryW(folder->c_str(), nullptr);
    }
    return folders;
  }
  void SetUp() override {
    testing::UseShippedStringTable();
    ASSERT_TRUE(redirect_.ok());
  }

  // An install of |version| in |folder|: its records, links and start-up value.
  void Install(const std::wstring& folder, const std::string& version) {
    const std::wstring ini = scratch_.Join(L"build.ini");
    ASSERT_TRUE(testing::WriteBytes(ini, "[build]\r\nDisplayVersion=" + version + "\r\n"));
    RegProcess records(folder.c_str(), ini.c_str());
    ASSERT_TRUE(records.WriteUninstallRegistry());
    ASSERT_TRUE(records.WriteCorvaneRegistry());
    CShortCut links(folder);
    ASSERT_TRUE(links.CreateDesktopShortcut());
    ASSERT_TRUE(links.CreateProgramGroupShortcuts());
    ASSERT_TRUE(CShortCut::CreateStartupShortcut(folder));
  }

  std::string Capture(const wchar_t* name) {
    const std::wstring file = scratch_.Join(name);
    EXPECT_TRUE(CaptureInstallSnapshot(kFolder, file));
    return testing::ReadBytes(file);
  }

  std::wstring DesktopLink() const { return folders_.desktop + L"\\Nubiset.LNK"; }

  ScratchFolder scratch_;
  RegistryRedirect::ShellFolders folders_;
  RegistryRedirect redirect_;
};

TEST_F(InstallSnapshotTest, RecordsAndLinksComeBackExactly) {
  Install(kFolder, "1.0.0.1");
  // Values of other kinds, and a key below, come back too.
  win::ScopedRegKey key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kUninstallKey + L"\\Deeper").c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, key.Receive(), nullptr),
            ERROR_SUCCESS);
  const BYTE binary[] = {0, 1, 2, 0xff};
  ASSERT_EQ(::RegSetValueExW(key.Get(), L"Bytes", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
  const wchar_t multi[] = L"a\0b\0";
  ASSERT_EQ(::RegSetValueExW(key.Get(), L"", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
            ERROR_SUCCESS);
  key.Reset();
  const std::string before = Capture(L"before");
  const std::string desktop_link = testing::ReadBytes(DesktopLink());
  ASSERT_FALSE(desktop_link.empty());

  // Another version elsewhere changes every record and link.
  Install(L"D:\\Elsewhere\\ZEM", "2.0.0.7");
  RegSet(HKEY_LOCAL_MACHINE, kUninstallKey + L"\\Added", L"New", L"value");
  ASSERT_TRUE(::DeleteFileW(DesktopLink().c_str()));
  ASSERT_TRUE(CShortCut::DeleteStartupShortcut());
  ASSERT_NE(Capture(L"changed"), before);

  ASSERT_TRUE(RestoreInstallSnapshot(scratch_.Join(L"before")));
  EXPECT_EQ(Capture(L"after"), before);
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), L"1.0.0.1");
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + L"\\Added"));
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, kRunKey, L"ZEM"), L"\"" + kFolder + L"\\ZEM.exe\"");
  EXPECT_EQ(testing::ReadBytes(DesktopLink()), desktop_link);
}

TEST_F(InstallSnapshotTest, WhatWasNotThereIsRemovedAgain) {
  const std::string nothing = Capture(L"nothing");
  Install(kFolder, "2.0.0.7");
  ASSERT_TRUE(RestoreInstallSnapshot(scratch_.Join(L"nothing")));
  EXPECT_EQ(Capture(L"after"), nothing);
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"ZEM"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kRunKey, L"ZEM"));
  EXPECT_FALSE(testing::Exists(DesktopLink()));
  EXPECT_FALSE(testing::Exists(folders_.programs + L"\\Nubiset\\Nubiset.LNK"));
}

TEST_F(InstallSnapshotTest, ASnapshotCutShortPutsNothingBack) {
  Install(kFolder, "1.0.0.1");
  const std::string whole = Capture(L"whole");
  Install(kFolder, "2.0.0.7");
  const std::wstring cut = scratch_.Join(L"cut");
  ASSERT_TRUE(testing::WriteBytes(cut, whole.substr(0, whole.size() / 2)));
  EXPECT_FALSE(RestoreInstallSnapshot(cut));
  EXPECT_FALSE(RestoreInstallSnapshot(scratch_.Join(L"missing")));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), L"2.0.0.7");
}

TEST(LinkedCopyTest, TheCopySharesTheDataButNeverWritesThroughTheInstalledFiles) {
  ScratchFolder scratch;
  const std::wstring from = scratch.Join(L"installed"), to = scratch.Join(L"staged");
  ASSERT_TRUE(::CreateDirectoryW(from.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW((from + L"\\sub").c_str(), nullptr));
  for (const wchar_t* name : {L"kept.txt", L"written.txt", L"sub\\deleted.txt", L"sub\\Written Too.txt"}) {
    ASSERT_TRUE(testing::WriteBytes(from + L"\\" + name, "old"));
  }
  const LinkedCopyResult result = CopyFolderAsLinks(from, to, {L"written.txt", L"SUB/written too.txt"});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.linked + result.copied, 2u);
  EXPECT_EQ(result.skipped, 2u);
  EXPECT_EQ(testing::ReadBytes(to + L"\\kept.txt"), "old");
  EXPECT_FALSE(testing::Exists(to + L"\\written.txt"));
  EXPECT_FALSE(testing::Exists(to + L"\\sub\\Written Too.txt"));
  // What the update does in the copy leaves the installed folder as it was.
  ASSERT_TRUE(testing::WriteBytes(to + L"\\written.txt", "new"));
  ASSERT_TRUE(::DeleteFileW((to + L"\\sub\\deleted.txt").c_str()));
  EXPECT_EQ(testing::ReadBytes(from + L"\\written.txt"), "old");
  EXPECT_EQ(testing::ReadBytes(from + L"\\sub\\deleted.txt"), "old");
  // A copy over an existing folder is refused.
  EXPECT_FALSE(CopyFolderAsLinks(from, to, {}).ok);
}

}  // namespace
}  // namespace zem::system
