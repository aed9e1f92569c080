// Shell links and the start-up entry, in scratch special folders (the
// redirected registry names them) read back through IShellLinkW.
#include "system/shortcut.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "base/file_system.h"
#include "base/win/com_ptr.h"
#include "config/win/ui_strings.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::Exists;
using testing::RegistryRedirect;
using testing::ScratchFolder;

struct LinkInfo {
  bool loaded = false;
  std::wstring target;
  std::wstring icon;
  int icon_index = -1;
  int show = -1;
  std::wstring arguments;
  std::wstring working_folder;
  std::wstring description;
};

LinkInfo ReadLink(const std::wstring& path) {
  LinkInfo info;
  win::ScopedComInit com;
  win::ComPtr<IShellLinkW> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Receive())))) {
    return info;
  }
  win::ComPtr<IPersistFile> file = link.As<IPersistFile>();
  if (!file || FAILED(file->Load(path.c_str(), STGM_READ))) {
    return info;
  }
  info.loaded = true;
  wchar_t buffer[MAX_PATH] = {};
  link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
  info.target = buffer;
  buffer[0] = 0;
  link->GetIconLocation(buffer, MAX_PATH, &info.icon_index);
  info.icon = buffer;
  link->GetShowCmd(&info.show);
  buffer[0] = 0;
  link->GetArguments(buffer, MAX_PATH);
  info.arguments = buffer;
  buffer[0] = 0;
  link->GetWorkingDirectory(buffer, MAX_PATH);
  info.working_folder = buffer;
  buffer[0] = 0;
  link->GetDescription(buffer, MAX_PATH);
  info.description = buffer;
  return info;
}

void ExpectLink(const std::wstring& path, const std::wstring& target, const std::wstring& icon) {
  LinkInfo info = ReadLink(path);
  ASSERT_TRUE(info.loaded) << testing::Describe(testing::Report{0, 0, path});
  EXPECT_EQ(info.target, target);
  EXPECT_EQ(info.icon, icon);
  EXPECT_EQ(info.icon_index, 0);
  EXPECT_EQ(info.show, SW_SHOWNORMAL);
  EXPECT_EQ(info.arguments, L"");
  EXPECT_EQ(info.working_folder, L"");
  EXPECT_EQ(info.description, L"");
}

class ShortcutTest : public ::testing::Test {
 protected:
  ShortcutTest()
      : folders_{scratch_.Join(L"Programs"), scratch_.Join(L"Desktop"), scratch_.Join(L"AppData")},
        redirect_(MakeFolders(folders_)) {}
  static const RegistryRedirect::ShellFolders& MakeFolders(const RegistryRedirect::ShellFolders& folders) {
    for (const std::wstring* folder : {&folders.programs, &folders.desktop, &folders.app_data}) {
      ::CreateDirectoryW(folder->c_str(), nullptr);
    }
    return folders;
  }
  void SetUp() override { ASSERT_TRUE(redirect_.ok()); }

  std::wstring Group() const { return folders_.programs + L"\\Nubiset\\"; }
  std::wstring Client() const { return install_ + L"\\ZEM.exe"; }

  ScratchFolder scratch_;
  RegistryRedirect::ShellFolders folders_;
  RegistryRedirect redirect_;
  const std::wstring install_ = L"C:\\Program Files\\ZEM Demo";
};

TEST_F(ShortcutTest, ProgramGroupHoldsClientAndUninstallerLinks) {
  ASSERT_EQ(CShortCut::ProgramGroupFolder(), Group());
  CShortCut shortcuts(install_);
  for (int round = 0; round < 2; ++round) {  // a second creation overwrites
    EXPECT_TRUE(shortcuts.CreateProgramGroupShortcuts());
    ExpectLink(Group() + L"Nubiset.LNK", Client(), Client());
    ExpectLink(Group() + L"卸载.LNK", install_ + L"\\uninst.exe", install_ + L"\\source\\icons\\uninst.ico");
  }
  EXPECT_EQ(config::LoadUiString(config::kUiGroupClientLinkName), L"Nubiset.LNK");

  ASSERT_TRUE(testing::WriteBytes(Group() + L"帮助.LNK", "help"));
  ASSERT_TRUE(testing::WriteBytes(Group() + L"readme.txt", "other"));
  EXPECT_TRUE(CShortCut::DeleteProgramGroupShortcuts());
  EXPECT_FALSE(Exists(Group() + L"Nubiset.LNK"));
  EXPECT_FALSE(Exists(Group() + L"卸载.LNK"));
  EXPECT_FALSE(Exists(Group() + L"帮助.LNK"));
  EXPECT_TRUE(Exists(Group() + L"readme.txt"));
  EXPECT_TRUE(Exists(Group()));  // it holds something of the user's
  EXPECT_TRUE(CShortCut::DeleteProgramGroupShortcuts());  // nothing left: no error

  // Without anything else in it, the group's folder goes with its links.
  ASSERT_TRUE(zem::RemoveFile(Group() + L"readme.txt"));
  EXPECT_TRUE(shortcuts.CreateProgramGroupShortcuts());
  EXPECT_TRUE(CShortCut::DeleteProgramGroupShortcuts());
  EXPECT_FALSE(Exists(Group()));
}

TEST_F(ShortcutTest, DesktopLink) {
  CShortCut shortcuts(install_);
  EXPECT_TRUE(shortcuts.CreateDesktopShortcut());
  ExpectLink(folders_.desktop + L"\\Nubiset.LNK", Client(), Client());
  EXPECT_TRUE(CShortCut::DeleteDesktopShortcut());
  EXPECT_FALSE(Exists(folders_.desktop + L"\\Nubiset.LNK"));
  EXPECT_TRUE(CShortCut::DeleteDesktopShortcut());

  // Something at the link's name that cannot be deleted as a file is
  // reported, not counted as removed.
  const std::wstring blocker = folders_.desktop + L"\\Nubiset.LNK";
  ASSERT_TRUE(::CreateDirectoryW(blocker.c_str(), nullptr));
  EXPECT_FALSE(CShortCut::DeleteDesktopShortcut());
  // Nor is a link that could not be written reported as made.
  EXPECT_FALSE(shortcuts.CreateDesktopShortcut());
  EXPECT_TRUE(::RemoveDirectoryW(blocker.c_str()));
}

TEST_F(ShortcutTest, QuickLaunchLinkOnlyIntoAnExistingFolder) {
  const std::wstring quick_launch = folders_.app_data + L"\\Microsoft\\Internet Explorer\\Quick Launch";
  const std::wstring link = quick_launch + L"\\Nubiset.LNK";
  CShortCut shortcuts(install_);
  EXPECT_TRUE(shortcuts.CreateQuickLaunchShortcut());
  EXPECT_FALSE(Exists(link));
  EXPECT_FALSE(Exists(quick_launch));

  for (const wchar_t* part : {L"\\Microsoft", L"\\Microsoft\\Internet Explorer",
                              L"\\Microsoft\\Internet Explorer\\Quick Launch"}) {
    ::CreateDirectoryW((folders_.app_data + part).c_str(), nullptr);
  }
  EXPECT_TRUE(shortcuts.CreateQuickLaunchShortcut());
  ExpectLink(link, Client(), Client());
  EXPECT_TRUE(CShortCut::DeleteQuickLaunchShortcut());
  EXPECT_FALSE(Exists(link));
}

TEST_F(ShortcutTest, StartupEntryIsQuotedAndRemovedAlone) {
  const std::wstring run = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  testing::RegSet(HKEY_CURRENT_USER, run, L"Other", L"C:\\other.exe");
  EXPECT_TRUE(CShortCut::CreateStartupShortcut(install_));
  EXPECT_EQ(testing::RegString(HKEY_CURRENT_USER, run, L"ZEM"), L"\"" + install_ + L"\\ZEM.exe\"");
  EXPECT_TRUE(CShortCut::DeleteStartupShortcut());
  EXPECT_FALSE(testing::RegValueExists(HKEY_CURRENT_USER, run, L"ZEM"));
  EXPECT_EQ(testing::RegString(HKEY_CURRENT_USER, run, L"Other"), L"C:\\other.exe");
  EXPECT_TRUE(CShortCut::DeleteStartupShortcut());  // already gone
}

// For all users (an install as SYSTEM) the start-up value is the
// machine's; the current user's value of the same name is another one.
TEST_F(ShortcutTest, AllUsersStartupEntryIsUnderTheMachinesRunKey) {
  const std::wstring run = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  EXPECT_TRUE(CShortCut::CreateStartupShortcut(install_, LinkScope::kAllUsers));
  EXPECT_EQ(testing::RegString(HKEY_LOCAL_MACHINE, run, L"ZEM"), L"\"" + install_ + L"\\ZEM.exe\"");
  EXPECT_FALSE(testing::RegValueExists(HKEY_CURRENT_USER, run, L"ZEM"));
  EXPECT_TRUE(CShortCut::CreateStartupShortcut(L"C:\\Mine", LinkScope::kCurrentUser));
  EXPECT_TRUE(CShortCut::DeleteStartupShortcut(LinkScope::kAllUsers));
  EXPECT_FALSE(testing::RegValueExists(HKEY_LOCAL_MACHINE, run, L"ZEM"));
  EXPECT_EQ(testing::RegString(HKEY_CURRENT_USER, run, L"ZEM"), L"\"C:\\Mine\\ZEM.exe\"");
  EXPECT_TRUE(CShortCut::DeleteStartupShortcut(LinkScope::kAllUsers));  // already gone
}

// All users have no quick launch: nothing is made, nothing of the current
// user's is removed, and neither is a failure.
TEST_F(ShortcutTest, AllUsersMakeNoQuickLaunchLink) {
  const std::wstring quick_launch = folders_.app_data + L"\\Microsoft\\Internet Explorer\\Quick Launch";
  for (const wchar_t* part : {L"\\Microsoft", L"\\Microsoft\\Internet Explorer",
                              L"\\Microsoft\\Internet Explorer\\Quick Launch"}) {
    ::CreateDirectoryW((folders_.app_data + part).c_str(), nullptr);
  }
  CShortCut all_users(install_, LinkScope::kAllUsers);
  EXPECT_TRUE(all_users.CreateQuickLaunchShortcut());
  EXPECT_FALSE(Exists(quick_launch + L"\\Nubiset.LNK"));
  CShortCut mine(install_);
  EXPECT_TRUE(mine.CreateQuickLaunchShortcut());
  EXPECT_TRUE(CShortCut::DeleteQuickLaunchShortcut(LinkScope::kAllUsers));
  EXPECT_TRUE(Exists(quick_launch + L"\\Nubiset.LNK"));
}

// The all-users links land in the public desktop and the all-users Start
// menu, not in the current user's folders, and go from there again.
TEST_F(ShortcutTest, AllUsersLinksGoToThePublicFolders) {
  const std::wstring desktop = CShortCut::DesktopFolder(LinkScope::kAllUsers);
  const std::wstring group = CShortCut::ProgramGroupFolder(LinkScope::kAllUsers);
  ASSERT_NE(desktop, L"");
  ASSERT_NE(group, L"");
  EXPECT_NE(desktop, folders_.desktop);
  EXPECT_NE(group, Group());
  if (Exists(desktop + L"\\Nubiset.LNK") || Exists(group)) GTEST_SKIP() << "the machine holds public links already";
  CShortCut shortcuts(install_, LinkScope::kAllUsers);
  EXPECT_TRUE(shortcuts.CreateDesktopShortcut());
  EXPECT_TRUE(shortcuts.CreateProgramGroupShortcuts());
  ExpectLink(desktop + L"\\Nubiset.LNK", Client(), Client());
  ExpectLink(group + L"Nubiset.LNK", Client(), Client());
  ExpectLink(group + L"卸载.LNK", install_ + L"\\uninst.exe", install_ + L"\\source\\icons\\uninst.ico");
  EXPECT_FALSE(Exists(folders_.desktop + L"\\Nubiset.LNK"));
  EXPECT_FALSE(Exists(Group()));

  // The current user's deleters leave them; the all-users ones remove them.
  EXPECT_TRUE(CShortCut::DeleteDesktopShortcut());
  EXPECT_TRUE(CShortCut::DeleteProgramGroupShortcuts());
  EXPECT_TRUE(Exists(desktop + L"\\Nubiset.LNK"));
  EXPECT_TRUE(CShortCut::DeleteDesktopShortcut(LinkScope::kAllUsers));
  EXPECT_TRUE(CShortCut::DeleteProgramGroupShortcuts(LinkScope::kAllUsers));
  EXPECT_FALSE(Exists(desktop + L"\\Nubiset.LNK"));
  EXPECT_FALSE(Exists(group));
}

// A special folder that cannot be given fails the creation; nothing is
// written anywhere else.
TEST(ShortcutUnavailableFolderTest, CreateFailsWhenTheSpecialFolderIsMissing) {
  ScratchFolder scratch;
  RegistryRedirect::ShellFolders folders{scratch.Join(L"no programs"), scratch.Join(L"no desktop"),
                                         scratch.Join(L"no appdata")};
  RegistryRedirect redirect(folders);
  ASSERT_TRUE(redirect.ok());
  wchar_t buffer[MAX_PATH] = {};
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    GTEST_SKIP() << "the shell gives missing folders on this system";
  }
  CShortCut shortcuts(L"C:\\Program Files\\ZEM Demo");
  EXPECT_FALSE(shortcuts.CreateDesktopShortcut());
  EXPECT_FALSE(shortcuts.CreateProgramGroupShortcuts());
  EXPECT_FALSE(shortcuts.CreateQuickLaunchShortcut());
  EXPECT_EQ(CShortCut::ProgramGroupFolder(), L"");
  EXPECT_TRUE(CShortCut::DeleteDesktopShortcut());  // no folder, so no link
  EXPECT_TRUE(CShortCut::DeleteProgramGroupShortcuts());
  EXPECT_FALSE(Exists(folders.desktop));
  EXPECT_FALSE(Exists(folders.programs));
}

TEST(CreateShellLinkTest, NeedsLinkAndTargetPaths) {
  ScratchFolder scratch;
  EXPECT_FALSE(CreateShellLink(nullptr, L"C:\\x.exe", nullptr));
  EXPECT_FALSE(CreateShellLink(scratch.Join(L"a.lnk").c_str(), nullptr, nullptr));
  EXPECT_TRUE(CreateShellLink(scratch.Join(L"a.lnk").c_str(), L"C:\\x.exe", nullptr));
  LinkInfo info = ReadLink(scratch.Join(L"a.lnk"));
  EXPECT_TRUE(info.loaded);
  EXPECT_EQ(info.target, L"C:\\x.exe");
  EXPECT_EQ(info.icon, L"");
  EXPECT_FALSE(CreateShellLink(scratch.Join(L"missing\\a.lnk").c_str(), L"C:\\x.exe", nullptr));
}

// An elevated run writes links into folders their user may change: a link
// a user put at the link's name (to a DLL an elevated run loads later), or
// a link above it, is never written through. At its name the new shell
// link replaces the link itself; above it, nothing is written.
TEST(CreateShellLinkTest, NeverWritesThroughALinkAtOrAboveItsName) {
  ScratchFolder scratch;
  const std::wstring victim = scratch.Join(L"GlyphMotion.dll");
  ASSERT_TRUE(testing::WriteBytes(victim, "the real library"));
  const std::wstring at_name = scratch.Join(L"Nubiset.lnk");
  ASSERT_TRUE(testing::MakeFileLink(at_name, victim));
  EXPECT_TRUE(CreateShellLink(at_name.c_str(), L"C:\\x.exe", nullptr));
  EXPECT_EQ(testing::ReadBytes(victim), "the real library");
  EXPECT_EQ(ReadLink(at_name).target, L"C:\\x.exe");

  const std::wstring victim_folder = scratch.Join(L"victim");
  ASSERT_TRUE(::CreateDirectoryW(victim_folder.c_str(), nullptr));
  const std::wstring above = scratch.Join(L"Desktop");
  ASSERT_TRUE(testing::MakeDirectoryLink(above, victim_folder));
  EXPECT_FALSE(CreateShellLink((above + L"\\Nubiset.lnk").c_str(), L"C:\\x.exe", nullptr));
  EXPECT_FALSE(Exists(victim_folder + L"\\Nubiset.lnk"));
  testing::RemoveDirectoryLink(above);
}

}  // namespace
}  // namespace zem::system
