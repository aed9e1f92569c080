// DeleteFolderTree against real trees: kept files, excluded folders at any
// depth, near-miss names, read-only and open files, links, and the reports
// a window receives.
#include "system/folder_tree.h"

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <winioctl.h>

#include "base/file_system.h"
#include "system/nt_file.h"
#include "protocol/win/setup_messages.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::Exists;
using testing::Report;
using testing::ReportWindow;
using testing::ScratchFolder;
using testing::MakeDirectoryLink;
using testing::RemoveDirectoryLink;
using testing::WriteBytes;

constexpr wchar_t kProtected[] = L"Application Data;setupmodule;";

void MakeTree(const std::wstring& root, const std::vector<std::wstring>& files) {
  for (const std::wstring& file : files) {
    std::wstring path = root + L"\\" + file;
    for (size_t slash = path.find(L'\\', root.size()); slash != std::wstring::npos;
         slash = path.find(L'\\', slash + 1)) {
      ::CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    }
    ASSERT_TRUE(WriteBytes(path, "x")) << testing::Describe(Report{0, 0, path});
  }
}

std::vector<Report> Sorted(std::vector<Report> reports) {
  std::sort(reports.begin(), reports.end(), [](const Report& a, const Report& b) {
    return std::tie(a.code, a.text, a.value, a.posted) < std::tie(b.code, b.text, b.value, b.posted);
  });
  return reports;
}

// The removal of |folder| reporting to |window|.
FolderTreeRemoval Removal(const std::wstring& folder, HWND window, bool profile, const std::wstring& keep,
                          const std::wstring& excluded) {
  FolderTreeRemoval removal;
  removal.folder = folder;
  removal.notify_window = window;
  removal.profile = profile;
  removal.keep_file_name = keep;
  removal.excluded_folders = excluded;
  return removal;
}

TEST(IsExcludedFolderTest, MatchesWholeTerminatedEntriesCaseSensitively) {
  struct Case {
    const wchar_t* name;
    const wchar_t* list;
    bool excluded;
  } cases[] = {
      {L"setupmodule", kProtected, true},
      {L"Application Data", kProtected, true},  // the leading entry needs no ";" before it
      {L"setupmodule2", kProtected, false},
      {L"Setupmodule", kProtected, false},
      {L"Data", kProtected, false},
      {L"module", kProtected, false},
      {L"Application", kProtected, false},
      {L"setupmodule", L"Application Data;setupmodule", false},  // no terminating ";"
      {L"Application Data", L"Application Data", false},
      {L"setupmodule", L";setupmodule;", true},
      {L"b", L"a;b;c;", true},
      {L"anything", L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsExcludedFolder(c.name, c.list), c.excluded) << testing::Describe(Report{0, 0, c.name})
                                                            << " in " << testing::Describe(Report{0, 0, c.list});
  }
}

TEST(DeleteFolderTreeTest, EmptyPathDoesNothing) {
  ReportWindow window;
  EXPECT_FALSE(DeleteFolderTree(Removal(L"", window.hwnd(), false, L"uninst.exe", kProtected)).walked);
  window.PumpMessages();
  EXPECT_TRUE(window.reports().empty());
}

// One tree with every kind of exception; the reports and what stays.
TEST(DeleteFolderTreeTest, KeepsNamedFilesAndExcludedFoldersAtAnyDepth) {
  ScratchFolder scratch;
  const std::wstring root = scratch.Join(L"install");
  MakeTree(root, {
                     L"a.txt",
                     L"uninst.exe",
                     L"sub1\\Uninst.exe",
                     L"sub1\\deep\\uninst.exe",
                     L"Application Data\\x.txt",
                     L"sub2\\setupmodule\\y.txt",
                     L"sub2\\setupmodule2\\z.txt",
                     L"sub3\\Setupmodule\\w.txt",
                     L"sub4\\Application Data\\v.txt",
                     L"sub5\\Data\\u.txt",
                 });
  ReportWindow window;
  const FolderTreeResult result = DeleteFolderTree(Removal(root, window.hwnd(), false, L"uninst.exe", kProtected));
  window.PumpMessages();
  // What the reports below show, counted: five files and five folders
  // gone; two kept files, three excluded folders and five folders that
  // keep something stay.
  EXPECT_TRUE(result.walked);
  EXPECT_FALSE(result.root_removed);
  EXPECT_EQ(result.files_removed, 5);
  EXPECT_EQ(result.folders_removed, 5);
  EXPECT_EQ(result.entries_left, 10);
  EXPECT_FALSE(result.link_above);

  auto file = [](const wchar_t* name, int value) { return Report{protocol::kMsgFileRemoved, value, name, false}; };
  auto folder = [&](const std::wstring& relative, int value) {
    return Report{protocol::kMsgFileRemoved, value, relative.empty() ? root : root + L"\\" + relative, true};
  };
  std::vector<Report> expected = {
      file(L"a.txt", 0),
      file(L"uninst.exe", 2),
      file(L"Uninst.exe", 0),
      file(L"uninst.exe", 2),
      file(L"z.txt", 0),
      file(L"w.txt", 0),
      file(L"u.txt", 0),
      folder(L"", 0),
      folder(L"sub1", 0),
      folder(L"sub1\\deep", 0),
      folder(L"sub2", 0),
      folder(L"sub2\\setupmodule2", 1),
      folder(L"sub3", 1),
      folder(L"sub3\\Setupmodule", 1),
      folder(L"sub4", 0),
      folder(L"sub5", 1),
      folder(L"sub5\\Data", 1),
  };
  EXPECT_EQ(Sorted(window.reports()), Sorted(expected)) << "got:\n" << testing::Describe(window.reports());

  const wchar_t* stay[] = {L"uninst.exe", L"sub1\\deep\\uninst.exe", L"Application Data\\x.txt",
                           L"sub2\\setupmodule\\y.txt", L"sub4\\Application Data\\v.txt"};
  for (const wchar_t* path : stay) EXPECT_TRUE(Exists(root + L"\\" + path)) << testing::Describe(Report{0, 0, path});
  const wchar_t* gone[] = {L"a.txt", L"sub1\\Uninst.exe", L"sub2\\setupmodule2", L"sub3", L"sub5"};
  for (const wchar_t* path : gone) EXPECT_FALSE(Exists(root + L"\\" + path)) << testing::Describe(Report{0, 0, path});
}

TEST(DeleteFolderTreeTest, ProfileFlagReportsFilesWith114AndFoldersWith113) {
  ScratchFolder scratch;
  const std::wstring root = scratch.Join(L"userhome");
  MakeTree(root, {L"p.dat", L"inner\\q.dat"});
  ReportWindow window;
  const FolderTreeResult result = DeleteFolderTree(Removal(root, window.hwnd(), true, L"", L""));
  EXPECT_TRUE(result.root_removed);
  EXPECT_EQ(result.files_removed, 2);
  EXPECT_EQ(result.folders_removed, 2);
  EXPECT_EQ(result.entries_left, 0);
  window.PumpMessages();
  std::vector<Report> expected = {
      {protocol::kMsgFileRemovedAlt, 0, L"p.dat", false},
      {protocol::kMsgFileRemovedAlt, 0, L"q.dat", false},
      {protocol::kMsgFileRemoved, 1, root + L"\\inner", true},
      {protocol::kMsgFileRemoved, 1, root, true},
  };
  EXPECT_EQ(Sorted(window.reports()), Sorted(expected)) << testing::Describe(window.reports());
  EXPECT_FALSE(Exists(root));
}

TEST(DeleteFolderTreeTest, WithoutWindowDeletesAlikeAndReportsNothing) {
  ScratchFolder scratch;
  const std::wstring root = scratch.Join(L"tree");
  MakeTree(root, {L"a.txt", L"keep.me", L"setupmodule\\b.txt", L"c\\d.txt"});
  ReportWindow window;  // exists, but is not given
  EXPECT_TRUE(DeleteFolderTree(Removal(root, nullptr, false, L"keep.me", kProtected)).walked);
  window.PumpMessages();
  EXPECT_TRUE(window.reports().empty());
  EXPECT_TRUE(Exists(root + L"\\keep.me"));
  EXPECT_TRUE(Exists(root + L"\\setupmodule\\b.txt"));
  EXPECT_FALSE(Exists(root + L"\\a.txt"));
  EXPECT_FALSE(Exists(root + L"\\c"));
}

TEST(DeleteFolderTreeTest, ReadOnlyAndOpenFilesStayAndAreReportedWith2) {
  ScratchFolder scratch;
  const std::wstring root = scratch.Join(L"tree");
  MakeTree(root, {L"ro\\readonly.txt", L"busy\\open.txt", L"free.txt"});
  ASSERT_TRUE(::SetFileAttributesW((root + L"\\ro\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  win::ScopedHandleOrInvalid open(::CreateFileW((root + L"\\busy\\open.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(open.IsValid());
  ReportWindow window;
  EXPECT_TRUE(DeleteFolderTree(Removal(root, window.hwnd(), false, L"", L"")).walked);
  window.PumpMessages();
  std::vector<Report> expected = {
      {protocol::kMsgFileRemoved, 2, L"readonly.txt", false},
      {protocol::kMsgFileRemoved, 2, L"open.txt", false},
      {protocol::kMsgFileRemoved, 0, L"free.txt", false},
      {protocol::kMsgFileRemoved, 0, root + L"\\ro", true},
      {protocol::kMsgFileRemoved, 0, root + L"\\busy", true},
      {protocol::kMsgFileRemoved, 0, root, true},
  };
  EXPECT_EQ(Sorted(window.reports()), Sorted(expected)) << testing::Describe(window.reports());
  EXPECT_TRUE(Exists(root + L"\\ro\\readonly.txt"));
  EXPECT_TRUE(Exists(root + L"\\busy\\open.txt"));
  EXPECT_FALSE(Exists(root + L"\\free.txt"));
}

TEST(DeleteFolderTreeTest, NeverEntersALinkAndLeavesItsTargetAlone) {
  ScratchFolder scratch;
  const std::wstring outside = scratch.Join(L"outside");
  const std::wstring empty_outside = scratch.Join(L"empty outside");
  const std::wstring root = scratch.Join(L"install");
  MakeTree(outside, {L"precious.txt", L"more\\precious2.txt"});
  ::CreateDirectoryW(empty_outside.c_str(), nullptr);
  MakeTree(root, {L"a.txt"});
  bool made = MakeDirectoryLink(root + L"\\link", outside) && MakeDirectoryLink(root + L"\\emptylink", empty_outside);
  if (!made) {
    RemoveDirectoryLink(root + L"\\link");
    GTEST_SKIP() << "no directory links on this system";
  }
  // A link whose kind says it names another place (junction, symbolic
  // link) is removed as a link; any other kind stays. Which one these are
  // depends on the system, so read it before the removal.
  std::map<std::wstring, bool> removable;
  for (const wchar_t* name : {L"\\link", L"\\emptylink"}) {
    WIN32_FIND_DATAW entry = {};
    win::ScopedFindHandle find(::FindFirstFileW((root + name).c_str(), &entry));
    ASSERT_TRUE(find.IsValid());
    ASSERT_TRUE(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    removable[root + name] = IsReparseTagNameSurrogate(entry.dwReserved0);
  }
  ReportWindow window;
  EXPECT_TRUE(DeleteFolderTree(Removal(root, window.hwnd(), false, L"", L"")).walked);
  window.PumpMessages();

  // What the links point to is untouched, also an empty folder.
  EXPECT_TRUE(Exists(outside + L"\\precious.txt"));
  EXPECT_TRUE(Exists(outside + L"\\more\\precious2.txt"));
  EXPECT_TRUE(Exists(empty_outside));
  // Nothing behind the links was reported; each link was reported as a
  // folder, with whether it is gone.
  for (const Report& report : window.reports()) {
    EXPECT_EQ(report.text.find(L"precious"), std::wstring::npos) << testing::Describe(report);
  }
  for (const wchar_t* name : {L"\\link", L"\\emptylink"}) {
    std::wstring link = root + name;
    const bool removed = removable[link];
    EXPECT_EQ(Exists(link), !removed) << testing::Describe(testing::Report{0, 0, link});
    std::vector<Report> expected = {{protocol::kMsgFileRemoved, removed ? 1 : 0, link, true}};
    std::vector<Report> got;
    for (const Report& report : window.reports()) {
      if (report.text == link) got.push_back(report);
    }
    EXPECT_EQ(got, expected) << testing::Describe(window.reports());
  }
  EXPECT_FALSE(Exists(root + L"\\a.txt"));
  RemoveDirectoryLink(root + L"\\link");
  RemoveDirectoryLink(root + L"\\emptylink");
  EXPECT_TRUE(Exists(outside + L"\\precious.txt"));
}

// The root handed over is itself a link: the link may go, what it points
// to stays whole, whether the root is written with a trailing backslash or
// not.
TEST(DeleteFolderTreeTest, ARootThatIsALinkIsNeverEntered) {
  for (const wchar_t* suffix : {L"", L"\\"}) {
    ScratchFolder scratch;
    const std::wstring target = scratch.Join(L"target");
    const std::wstring link = scratch.Join(L"install");
    MakeTree(target, {L"precious.txt", L"sub\\precious2.txt", L"uninst.exe"});
    if (!MakeDirectoryLink(link, target)) {
      RemoveDirectoryLink(link);
      GTEST_SKIP() << "no directory links on this system";
    }
    WIN32_FIND_DATAW entry = {};
    {
      win::ScopedFindHandle find(::FindFirstFileW(link.c_str(), &entry));
      ASSERT_TRUE(find.IsValid());
    }
    ASSERT_TRUE(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    const bool removable = IsReparseTagNameSurrogate(entry.dwReserved0);

    ReportWindow window;
    EXPECT_TRUE(DeleteFolderTree(Removal(link + suffix, window.hwnd(), false, L"uninst.exe", kProtected)).walked);
    window.PumpMessages();

    EXPECT_TRUE(Exists(target + L"\\precious.txt"));
    EXPECT_TRUE(Exists(target + L"\\sub\\precious2.txt"));
    EXPECT_TRUE(Exists(target + L"\\uninst.exe"));
    // Removed as a link when its kind says it names another place, else it
    // stays; one folder report either way, nothing from behind it.
    DWORD attributes = ::GetFileAttributesW(link.c_str());
    EXPECT_EQ(attributes == INVALID_FILE_ATTRIBUTES, removable);
    if (!removable) {
      EXPECT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    EXPECT_EQ(window.reports(),
              (std::vector<Report>{{protocol::kMsgFileRemoved, removable ? 1 : 0, link + suffix, true}}))
        << testing::Describe(window.reports());
    RemoveDirectoryLink(link);
    EXPECT_TRUE(Exists(target + L"\\precious.txt"));
  }
}

// An elevated removal of a profile (<user>\AppData\ZEM\userhome) whose
// path a user turned into a link at one level: the user's folder itself,
// AppData, or ZEM, each pointing into another user's folders. Nothing
// behind the link is touched and the tree is reported as not removed; nor
// does a single deletion through that path reach anything.
TEST(DeleteFolderTreeTest, ALinkAboveTheTreeIsNeverFollowedAtAnyLevel) {
  ScratchFolder scratch;
  const std::wstring other = scratch.Join(L"another user");
  MakeTree(other, {L"AppData\\ZEM\\userhome\\precious.txt", L"AppData\\ZEM\\userhome\\more\\precious2.txt"});
  const struct {
    const wchar_t* link;    // below the scratch folder
    const wchar_t* target;  // below the other user's folder
    const wchar_t* rest;    // from the link to the tree
  } cases[] = {
      {L"me1", L"", L"\\AppData\\ZEM\\userhome"},
      {L"me2\\AppData", L"\\AppData", L"\\ZEM\\userhome"},
      {L"me3\\AppData\\ZEM", L"\\AppData\\ZEM", L"\\userhome"},
  };
  for (const auto& c : cases) {
    const std::wstring link = scratch.Join(c.link);
    SCOPED_TRACE(testing::Describe(Report{0, 0, link}));
    const std::wstring above = link.substr(0, link.rfind(L'\\'));
    ASSERT_TRUE(zem::CreateFolderTree(above));
    if (!MakeDirectoryLink(link, other + c.target)) {
      RemoveDirectoryLink(link);
      GTEST_SKIP() << "no directory links on this system";
    }
    ASSERT_TRUE(Exists(link + c.rest + L"\\precious.txt"));  // what a removal by path would reach
    ReportWindow window;
    const FolderTreeResult result = DeleteFolderTree(Removal(link + c.rest, window.hwnd(), true, L"", L""));
    EXPECT_TRUE(result.walked);
    EXPECT_TRUE(result.link_above);
    EXPECT_FALSE(result.root_removed);
    EXPECT_EQ(result.files_removed, 0);
    window.PumpMessages();
    // One file or folder deleted by its path (a link, uninst.exe) alike.
    EXPECT_FALSE(DeletePathWithoutLinks(link + c.rest + L"\\precious.txt", PathKind::kFile));
    EXPECT_FALSE(DeletePathWithoutLinks(link + c.rest + L"\\more", PathKind::kFolder));
    EXPECT_TRUE(Exists(other + L"\\AppData\\ZEM\\userhome\\precious.txt"));
    EXPECT_TRUE(Exists(other + L"\\AppData\\ZEM\\userhome\\more\\precious2.txt"));
    EXPECT_EQ(window.reports(), (std::vector<Report>{{protocol::kMsgFileRemoved, 0, link + c.rest, true}}))
        << testing::Describe(window.reports());
    RemoveDirectoryLink(link);
  }
}

// A process that can write inside the tree swaps a folder for a link to a
// folder outside it after the walk has listed the folder's entries and
// before it goes into that folder (the seam runs the swap at that moment).
// The walk must not reach what the link points to: the target keeps all
// of its contents, whatever becomes of the link itself.
TEST(DeleteFolderTreeTest, AFolderSwappedForALinkAfterTheListingIsNeverEntered) {
  ScratchFolder scratch;
  const std::wstring outside = scratch.Join(L"outside");
  const std::wstring root = scratch.Join(L"install");
  MakeTree(outside, {L"precious.txt", L"deeper\\precious2.txt"});
  MakeTree(root, {L"a.txt", L"sub\\b.txt", L"sub\\inner\\c.txt"});
  const std::wstring swapped = root + L"\\sub";
  bool swap_done = false;
  bool link_made = false;
  FolderTreeRemoval removal = Removal(root, nullptr, false, L"", L"");
  removal.on_entry = [&](const std::wstring& path) {
    if (swap_done || path != swapped) return;
    swap_done = true;
    ASSERT_TRUE(::MoveFileW(swapped.c_str(), scratch.Join(L"moved away").c_str())) << ::GetLastError();
    link_made = MakeDirectoryLink(swapped, outside);
  };
  ReportWindow window;
  removal.notify_window = window.hwnd();
  const FolderTreeResult result = DeleteFolderTree(removal);
  EXPECT_FALSE(result.root_removed);  // the link it found there stays
  window.PumpMessages();
  ASSERT_TRUE(swap_done);
  if (!link_made) {
    RemoveDirectoryLink(swapped);
    GTEST_SKIP() << "no directory links on this system";
  }
  EXPECT_TRUE(Exists(outside + L"\\precious.txt"));
  EXPECT_TRUE(Exists(outside + L"\\deeper\\precious2.txt"));
  for (const Report& report : window.reports()) {
    EXPECT_EQ(report.text.find(L"precious"), std::wstring::npos) << testing::Describe(report);
  }
  EXPECT_FALSE(Exists(root + L"\\a.txt"));
  RemoveDirectoryLink(swapped);
  EXPECT_TRUE(Exists(outside + L"\\precious.txt"));
}

}  // namespace
}  // namespace zem::system
