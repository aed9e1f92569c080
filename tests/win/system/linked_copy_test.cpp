// The staged copy of an installed folder for real under Wine: files at
// any depth, links inside left out, and a file the rule says to copy
// becoming a file of its own (Wine keeps no access lists, so the rule's
// answer is given here; base/staged_file_rules is tested natively).
#include "system/linked_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/win/scoped_resource.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// |path| in the form the Win32 calls take at any length.
std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

struct FileIdentity {
  bool read = false;
  DWORD volume = 0;
  ULONGLONG index = 0;
  DWORD links = 0;
};

FileIdentity IdentityOf(const std::wstring& path) {
  FileIdentity identity;
  win::ScopedHandleOrInvalid file(::CreateFileW(Long(path).c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!file.IsValid() || !::GetFileInformationByHandle(file.Get(), &info)) return identity;
  identity.read = true;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.links = info.nNumberOfLinks;
  return identity;
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
  const FileIdentity x = IdentityOf(a), y = IdentityOf(b);
  return x.read && y.read && x.volume == y.volume && x.index == y.index;
}

// Makes the folders of |relative| below |root| and writes |bytes| to it,
// at any length.
bool MakeFile(const std::wstring& root, const std::wstring& relative, const std::string& bytes) {
  if (!::CreateDirectoryW(Long(root).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  for (size_t slash = relative.find(L'\\'); slash != std::wstring::npos; slash = relative.find(L'\\', slash + 1)) {
    const std::wstring folder = Long(root + L"\\" + relative.substr(0, slash));
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return WriteBytes(Long(root + L"\\" + relative), bytes);
}

// A product whose files lie deeper than MAX_PATH (the README's 336
// characters) below a folder of an ordinary length: Windows' path calls
// refuse such paths without the "\\?\" form, which Wine does not.
TEST(LinkedCopyTest, ReachesFilesBelowPathsLongerThanMaxPath) {
  ScratchFolder scratch(L"zem linked copy");
  const std::wstring from = scratch.Join(L"installed"), to = scratch.Join(L"staged");
  std::wstring deep;
  for (int i = 0; i < 5; ++i) deep += std::wstring(60, static_cast<wchar_t>(L'a' + i)) + L"\\";
  const std::wstring deep_file = deep + L"skin_core.dll";
  ASSERT_GT((from + L"\\" + deep_file).size(), 336u);
  ASSERT_TRUE(MakeFile(from, L"uninst.exe", "top"));
  ASSERT_TRUE(MakeFile(from, deep_file, "deep"));
  const LinkedCopyResult result = CopyFolderAsLinks(from, to, {});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.linked + result.copied, 2u);
  EXPECT_EQ(ReadBytes(Long(to + L"\\" + deep_file)), "deep");
  EXPECT_EQ(ReadBytes(Long(to + L"\\uninst.exe")), "top");
  // The staged folder itself may lie that deep too.
  const std::wstring deep_to = Long(to + L"\\" + deep) + L"again";
  const LinkedCopyResult again = CopyFolderAsLinks(deep_to.substr(4), deep_to.substr(4) + L"2", {});
  EXPECT_FALSE(again.ok) << "copied from a folder that is not there";
  ASSERT_TRUE(::CreateDirectoryW(deep_to.c_str(), nullptr));
  ASSERT_TRUE(MakeFile(deep_to.substr(4), L"x\\y.txt", "y"));
  ASSERT_TRUE(CopyFolderAsLinks(deep_to.substr(4), deep_to.substr(4) + L"2", {}).ok);
  EXPECT_EQ(ReadBytes(deep_to + L"2\\x\\y.txt"), "y");
}

TEST(LinkedCopyTest, LinksInsideAreLeftOutAndWhatTheyNameIsNeverReached) {
  ScratchFolder scratch(L"zem linked copy");
  const std::wstring from = scratch.Join(L"installed"), to = scratch.Join(L"staged");
  const std::wstring outside = scratch.Join(L"a user's folder");
  ASSERT_TRUE(MakeFile(outside, L"payload.dll", "planted"));
  ASSERT_TRUE(MakeFile(from, L"sub\\kept.txt", "kept"));
  if (!testing::MakeDirectoryLink(from + L"\\sub\\plugins", outside)) {
    testing::RemoveDirectoryLink(from + L"\\sub\\plugins");
    GTEST_SKIP() << "no directory links on this system";
  }
  const LinkedCopyResult result = CopyFolderAsLinks(from, to, {});
  testing::RemoveDirectoryLink(from + L"\\sub\\plugins");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.linked + result.copied, 1u);
  EXPECT_EQ(result.skipped, 1u);
  EXPECT_EQ(ReadBytes(to + L"\\sub\\kept.txt"), "kept");
  EXPECT_FALSE(Exists(to + L"\\sub\\plugins"));
  EXPECT_FALSE(Exists(to + L"\\sub\\plugins\\payload.dll"));
  EXPECT_EQ(ReadBytes(outside + L"\\payload.dll"), "planted");
}

// A file the rule says to copy is a new file in the staged folder (one
// link, another file index), with the same bytes, and what is written to
// it never reaches the installed file; the others are the installed files
// under a second name.
TEST(LinkedCopyTest, AFileTheRuleCopiesBecomesAFileOfItsOwn) {
  ScratchFolder scratch(L"zem linked copy");
  const std::wstring from = scratch.Join(L"installed"), to = scratch.Join(L"staged");
  ASSERT_TRUE(MakeFile(from, L"uninst.exe", "admin's"));
  ASSERT_TRUE(MakeFile(from, L"plugins\\users may write.dll", "anyone's"));
  ASSERT_TRUE(MakeFile(from, L"plugins\\skipped.dll", "old"));
  std::vector<std::wstring> judged;
  const StagedFileJudge judge = [&](HANDLE file, const std::wstring& relative) {
    BY_HANDLE_FILE_INFORMATION info = {};
    EXPECT_TRUE(::GetFileInformationByHandle(file, &info)) << "the judge gets the open file";
    judged.push_back(relative);
    return relative == L"plugins\\users may write.dll" ? StagedFileUse::kCopy : StagedFileUse::kLink;
  };
  const LinkedCopyResult result = CopyFolderAsLinks(from, to, {L"PLUGINS/skipped.dll"}, judge);
  ASSERT_TRUE(result.ok);
  std::sort(judged.begin(), judged.end());
  EXPECT_EQ(judged, (std::vector<std::wstring>{L"plugins\\users may write.dll", L"uninst.exe"}));
  EXPECT_EQ(result.secured, 1u);
  EXPECT_EQ(result.skipped, 1u);
  EXPECT_FALSE(Exists(to + L"\\plugins\\skipped.dll"));

  const std::wstring copied = to + L"\\plugins\\users may write.dll";
  EXPECT_EQ(ReadBytes(copied), "anyone's");
  EXPECT_FALSE(SameFile(copied, from + L"\\plugins\\users may write.dll"));
  EXPECT_EQ(IdentityOf(copied).links, 1u);
  EXPECT_EQ(IdentityOf(from + L"\\plugins\\users may write.dll").links, 1u);
  ASSERT_TRUE(WriteBytes(copied, "changed in the copy"));
  EXPECT_EQ(ReadBytes(from + L"\\plugins\\users may write.dll"), "anyone's");

  // The rest is linked where the volume has hard links (it has here).
  EXPECT_EQ(result.linked, 1u);
  EXPECT_TRUE(SameFile(to + L"\\uninst.exe", from + L"\\uninst.exe"));
  EXPECT_EQ(IdentityOf(to + L"\\uninst.exe").links, 2u);
}

}  // namespace
}  // namespace zem::system
