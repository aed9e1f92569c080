// The records and links of an installation kept and put back exactly
// (registry redirected to scratch keys, shell folders to scratch folders),
// the product's links only and never through a link, and the hard-linked
// copy an update stages from.
#include "system/install_snapshot.h"

#include <gtest/gtest.h>

#include "base/shell_link_target.h"
#include "base/utf.h"
#include "base/win/trace.h"
#include "config/win/ui_strings.h"
#include "system/linked_copy.h"
#include "system/reg_process.h"
#include "system/shortcut.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::MakeFileLink;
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
  std::wstring GroupFolder() const { return folders_.programs + L"\\Nubiset"; }

  // RestoreInstallSnapshot of |name| with the trace kept; the trace.
  std::string RestoreTraced(const wchar_t* name, bool* ok = nullptr) {
    const std::wstring log = scratch_.Join(std::wstring(name) + L"." + std::to_wstring(++restores_) + L".log");
    EXPECT_TRUE(win::OpenTraceLog(log));
    const bool restored = RestoreInstallSnapshot(scratch_.Join(name));
    win::CloseTraceLog();
    if (ok) *ok = restored;
    return testing::ReadBytes(log);
  }

  ScratchFolder scratch_;
  int restores_ = 0;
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
  // The program group goes too: the roll back makes it again.
  ASSERT_TRUE(CShortCut::DeleteProgramGroupShortcuts());
  ASSERT_FALSE(testing::Exists(GroupFolder()));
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

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) text += std::string{kDigits[c >> 4], kDigits[c & 15]};
  return text.empty() ? "-" : text;
}

// The links the product saves name the install folder's files, and read so.
TEST_F(InstallSnapshotTest, TheProductsLinksReadAsLinksIntoTheInstallFolder) {
  Install(kFolder, "1.0.0.1");
  const std::vector<std::wstring> links = CShortCut::LinkPaths(LinkScope::kCurrentUser);
  ASSERT_GE(links.size(), 3u);
  EXPECT_EQ(ReadShellLinkTarget(testing::ReadBytes(links[0])), std::optional<std::wstring>(kFolder + L"\\ZEM.exe"));
  EXPECT_EQ(ReadShellLinkTarget(testing::ReadBytes(links[1])), std::optional<std::wstring>(kFolder + L"\\uninst.exe"));
  EXPECT_EQ(ReadShellLinkTarget(testing::ReadBytes(DesktopLink())),
            std::optional<std::wstring>(kFolder + L"\\ZEM.exe"));
}

// A user who may change the link folders turns a link's path, or the
// program group, into a link to a file or folder of the machine (under
// Wine a host symbolic link) before the roll back: nothing is written,
// removed or created through it, whether the product's link was kept or
// was not there.
TEST_F(InstallSnapshotTest, ALinkAtALinksPathNeverLeadsTheRestoreElsewhere) {
  struct Case {
    const char* what;
    bool link_was_there;
    bool group_is_link;  // else the desktop link's path is
  } cases[] = {
      {"the desktop link's path, the link kept", true, false},
      {"the desktop link's path, no link kept", false, false},
      {"the program group, its links kept", true, true},
  };
  const std::wstring victim_folder = scratch_.Join(L"Program Files ZEM");
  ASSERT_TRUE(::CreateDirectoryW(victim_folder.c_str(), nullptr));
  const std::wstring victim = victim_folder + L"\\GlyphMotion.dll";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testing::WriteBytes(victim, "the real DLL"));
    if (c.link_was_there) Install(kFolder, "1.0.0.1");
    const std::string snapshot = Capture(L"before");
    Install(kFolder, "2.0.0.7");
    const std::wstring planted = c.group_is_link ? GroupFolder() : DesktopLink();
    if (c.group_is_link) {
      ASSERT_TRUE(CShortCut::DeleteProgramGroupShortcuts());  // the empty group goes with them
      ASSERT_FALSE(testing::Exists(GroupFolder()));
      ASSERT_TRUE(testing::MakeDirectoryLink(GroupFolder(), victim_folder));
    } else {
      ASSERT_TRUE(::DeleteFileW(DesktopLink().c_str()));
      ASSERT_TRUE(MakeFileLink(DesktopLink(), victim));
    }
    ASSERT_EQ(testing::ReadBytes(planted + (c.group_is_link ? L"\\GlyphMotion.dll" : L"")), "the real DLL");
    const std::string trace = RestoreTraced(L"before");
    EXPECT_EQ(testing::ReadBytes(victim), "the real DLL") << trace;
    EXPECT_FALSE(testing::Exists(victim_folder + L"\\Nubiset.LNK")) << trace;
    if (c.group_is_link) {
      EXPECT_NE(trace.find(WideToUtf8(GroupFolder()) + "\\Nubiset.LNK: a link stands on the path: not put back"),
                std::string::npos)
          << trace;
    } else if (c.link_was_there) {
      // The link in its place is replaced, as a link.
      EXPECT_EQ(ReadShellLinkTarget(testing::ReadBytes(DesktopLink())),
                std::optional<std::wstring>(kFolder + L"\\ZEM.exe"))
          << trace;
    }
    // The link itself (by the host, where Wine would delete what it points to).
    testing::RemoveDirectoryLink(planted);
    ASSERT_TRUE(testing::Exists(victim)) << trace;
  }
}

// What the user put at a link's path is no link of the product (arbitrary
// bytes, or a shell link to a program elsewhere), and a snapshot that names
// a path in another folder: none of it is written back, nor removed; the
// product's own links are, byte for byte.
TEST_F(InstallSnapshotTest, OnlyTheProductsLinksArePutBackAndOnlyWhereItMakesThem) {
  Install(kFolder, "1.0.0.1");
  const std::vector<std::wstring> links = CShortCut::LinkPaths(LinkScope::kCurrentUser);
  const std::wstring client_link = links[0], uninstall_link = links[1];
  const std::string uninstall_bytes = testing::ReadBytes(uninstall_link);
  ASSERT_TRUE(testing::WriteBytes(DesktopLink(), "MZ\x90 a program, not a link"));
  ASSERT_TRUE(CreateShellLink(client_link.c_str(), L"C:\\windows\\system32\\cmd.exe", nullptr));
  const std::string planted_link = testing::ReadBytes(client_link);
  std::string snapshot = Capture(L"before");
  // A snapshot naming files elsewhere (as no capture writes it).
  const std::wstring victim = scratch_.Join(L"GlyphMotion.dll"), kept = scratch_.Join(L"kept.txt");
  ASSERT_TRUE(testing::WriteBytes(victim, "the real DLL"));
  ASSERT_TRUE(testing::WriteBytes(kept, "kept"));
  snapshot.insert(snapshot.size() - 4, "file " + Hex(WideToUtf8(victim)) + " " + Hex(uninstall_bytes) + "\n" +
                                           "nofile " + Hex(WideToUtf8(kept)) + "\n");
  ASSERT_TRUE(testing::WriteBytes(scratch_.Join(L"before"), snapshot));

  // The update's version, then the roll back.
  Install(kFolder, "2.0.0.7");
  ASSERT_TRUE(::DeleteFileW(uninstall_link.c_str()));
  bool ok = false;
  const std::string trace = RestoreTraced(L"before", &ok);
  EXPECT_TRUE(ok) << trace;
  EXPECT_NE(testing::ReadBytes(DesktopLink()), "MZ\x90 a program, not a link");
  EXPECT_NE(testing::ReadBytes(client_link), planted_link);
  EXPECT_EQ(testing::ReadBytes(uninstall_link), uninstall_bytes);
  EXPECT_EQ(testing::ReadBytes(victim), "the real DLL");
  EXPECT_EQ(testing::ReadBytes(kept), "kept");
  EXPECT_NE(trace.find(WideToUtf8(DesktopLink()) + ": not a link of the product: not restored"), std::string::npos)
      << trace;
  EXPECT_NE(trace.find(WideToUtf8(client_link) + ": not a link of the product: not restored"), std::string::npos);
  EXPECT_NE(trace.find(WideToUtf8(victim) + ": not a path the product makes links at"), std::string::npos);
  EXPECT_NE(trace.find(WideToUtf8(kept) + ": not a path the product makes links at"), std::string::npos);
}

// A run ends an update cut short before it has read its string table, so
// it cannot name the links: the product's links go back right in the
// product's link folders (the program group made again), and nothing else.
TEST_F(InstallSnapshotTest, BeforeTheLinkNamesAreKnownLinksGoBackOnlyIntoTheLinkFolders) {
  Install(kFolder, "1.0.0.1");
  const std::vector<std::wstring> links = CShortCut::LinkPaths(LinkScope::kCurrentUser);
  const std::string client_bytes = testing::ReadBytes(links[0]);
  std::string snapshot = Capture(L"before");
  const std::wstring planted = folders_.desktop + L"\\GlyphMotion.dll";
  snapshot.insert(snapshot.size() - 4, "file " + Hex(WideToUtf8(planted)) + " " + Hex(client_bytes) + "\n");
  ASSERT_TRUE(testing::WriteBytes(scratch_.Join(L"before"), snapshot));
  ASSERT_TRUE(CShortCut::DeleteProgramGroupShortcuts());
  ASSERT_TRUE(CShortCut::DeleteDesktopShortcut());
  ASSERT_FALSE(testing::Exists(GroupFolder()));

  static_cast<void>(config::SetUiStringTableFile(L""));
  ASSERT_TRUE(config::LoadUiString(config::kUiGroupClientLinkName).empty());
  const std::string trace = RestoreTraced(L"before");
  testing::UseShippedStringTable();
  EXPECT_NE(trace.find("the link names are not known yet"), std::string::npos) << trace;
  EXPECT_EQ(testing::ReadBytes(links[0]), client_bytes) << trace;
  EXPECT_EQ(ReadShellLinkTarget(testing::ReadBytes(DesktopLink())),
            std::optional<std::wstring>(kFolder + L"\\ZEM.exe"));
  EXPECT_FALSE(testing::Exists(planted));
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
