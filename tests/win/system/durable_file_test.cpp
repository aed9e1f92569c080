// WriteFileDurably and ReadSmallFile against real files: the file replaced
// whole, its scratch name never written through, whatever stands there,
// and nothing written or read through a link on the file's path.
#include "system/durable_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/utf.h"
#include "base/win/trace.h"

#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::Exists;
using testing::MakeDirectoryLink;
using testing::MakeFileLink;
using testing::ReadBytes;
using testing::RemoveDirectoryLink;
using testing::ScratchFolder;
using testing::WriteBytes;

// Whether the system opens |link| as itself when asked to (Windows does;
// Wine opens what a host link points to).
bool OpensAsItself(const std::wstring& link) {
  win::ScopedHandleOrInvalid handle(::CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING,
                                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                                  nullptr));
  BY_HANDLE_FILE_INFORMATION info = {};
  return handle.IsValid() && ::GetFileInformationByHandle(handle.Get(), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST(WriteFileDurablyTest, ReplacesTheFileWholeAndLeavesNoScratch) {
  ScratchFolder folder;
  const std::wstring path = folder.Join(L"report.json");
  ASSERT_TRUE(WriteFileDurably(path, "first"));
  ASSERT_TRUE(WriteFileDurably(path, "second, longer"));
  EXPECT_EQ(ReadBytes(path), "second, longer");
  EXPECT_FALSE(Exists(path + L".new"));
}

// A file right in a volume's root (C:\report.json, as a /LOG or /REPORT
// may name it): its folder is the root itself.
TEST(WriteFileDurablyTest, WritesAndReadsAFileInTheVolumesRoot) {
  ScratchFolder folder;
  const std::wstring path = folder.path().substr(0, 3) + zem::test::UniqueName(L"zem durable") + L".json";
  ASSERT_EQ(path.substr(1, 2), L":\\");
  EXPECT_TRUE(WriteFileDurably(path, "in the root"));
  std::string read;
  EXPECT_TRUE(ReadSmallFile(path, 100, &read));
  EXPECT_EQ(read, "in the root");
  ::DeleteFileW(path.c_str());
}

// A name planted where the scratch goes (a leftover of a cut-short write,
// or a hard link to another file, as a user could make in a folder others
// can write): removed, and the file it names stays as it was.
TEST(WriteFileDurablyTest, NeverWritesThroughWhatStandsUnderTheScratchName) {
  ScratchFolder folder;
  const std::wstring path = folder.Join(L"report.json");
  const std::wstring victim = folder.Join(L"victim.txt");
  ASSERT_TRUE(WriteBytes(victim, "must stay"));
  ASSERT_TRUE(::CreateHardLinkW((path + L".new").c_str(), victim.c_str(), nullptr)) << ::GetLastError();
  ASSERT_TRUE(WriteFileDurably(path, "the report"));
  EXPECT_EQ(ReadBytes(path), "the report");
  EXPECT_EQ(ReadBytes(victim), "must stay");
  EXPECT_FALSE(Exists(path + L".new"));
}

// A folder under the scratch name cannot be removed as a file: the write
// fails and the old file stays.
TEST(WriteFileDurablyTest, FailsAndKeepsTheOldFileWhenTheScratchNameIsTaken) {
  ScratchFolder folder;
  const std::wstring path = folder.Join(L"journal");
  ASSERT_TRUE(WriteFileDurably(path, "old"));
  ASSERT_TRUE(::CreateDirectoryW((path + L".new").c_str(), nullptr));
  EXPECT_FALSE(WriteFileDurably(path, "new"));
  EXPECT_EQ(ReadBytes(path), "old");
  ::RemoveDirectoryW((path + L".new").c_str());
}

// A folder on the file's path swapped for a link (the file's own folder, or
// one above it) by a user who may change that folder: the link leads to a
// folder holding a file of the same name and a scratch beside it. Nothing
// there is deleted, written or read, and the trace names the path and why.
TEST(WriteFileDurablyTest, RefusesALinkOnThePathAndTouchesNothingBehindIt) {
  struct Case {
    const wchar_t* link;     // made in place of a folder, leading to "victim"
    const wchar_t* below;    // the file's folder below the victim ("" for itself)
  };
  const Case cases[] = {{L"deploy logs", L""}, {L"deploy", L"\\logs"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.link));
    ScratchFolder folder;
    const std::wstring victim = folder.Join(L"victim") + c.below;
    ASSERT_TRUE(::CreateDirectoryW(folder.Join(L"victim").c_str(), nullptr));
    if (*c.below) {
      ASSERT_TRUE(::CreateDirectoryW(victim.c_str(), nullptr));
    }
    ASSERT_TRUE(WriteBytes(victim + L"\\zem.json", "ORIG"));
    ASSERT_TRUE(WriteBytes(victim + L"\\zem.json.new", "KEEP"));
    ASSERT_TRUE(MakeDirectoryLink(folder.Join(c.link), folder.Join(L"victim")));
    const std::wstring path = folder.Join(c.link) + c.below + L"\\zem.json";
    const std::wstring log = folder.Join(L"trace.log");
    ASSERT_TRUE(win::OpenTraceLog(log));
    EXPECT_FALSE(WriteFileDurably(path, "REPORT"));
    win::CloseTraceLog();
    std::string read;
    EXPECT_FALSE(ReadSmallFile(path, 100, &read));
    EXPECT_TRUE(ReadSmallFile(victim + L"\\zem.json", 100, &read));  // the link is what is refused
    EXPECT_EQ(ReadBytes(victim + L"\\zem.json"), "ORIG");
    EXPECT_EQ(ReadBytes(victim + L"\\zem.json.new"), "KEEP");
    const std::string trace = ReadBytes(log);
    EXPECT_NE(trace.find(WideToUtf8(path) + ": a link stands on the path: not written"), std::string::npos)
        << trace;
    RemoveDirectoryLink(folder.Join(c.link));
  }
}

// A link planted under the scratch name, to a file or to a folder, in a
// folder others can write: what it points to is never deleted nor written.
// Where the system opens a link as itself (Windows) the link is removed and
// the file replaced; where it cannot (Wine) the write is refused and the
// old file stays.
TEST(WriteFileDurablyTest, NeverTouchesWhatALinkUnderTheScratchNamePointsTo) {
  for (const bool to_folder : {false, true}) {
    SCOPED_TRACE(to_folder ? "a link to a folder" : "a link to a file");
    ScratchFolder folder;
    const std::wstring path = folder.Join(L"report.json");
    const std::wstring scratch = path + L".new";
    ASSERT_TRUE(WriteFileDurably(path, "old"));
    const std::wstring victim_folder = folder.Join(L"victim");
    ASSERT_TRUE(::CreateDirectoryW(victim_folder.c_str(), nullptr));
    const std::wstring victim = victim_folder + L"\\precious.txt";
    ASSERT_TRUE(WriteBytes(victim, "must stay"));
    ASSERT_TRUE(to_folder ? MakeDirectoryLink(scratch, victim_folder) : MakeFileLink(scratch, victim));
    const bool removable = OpensAsItself(scratch);
    EXPECT_EQ(WriteFileDurably(path, "new"), removable);
    EXPECT_EQ(ReadBytes(path), removable ? "new" : "old");
    EXPECT_EQ(ReadBytes(victim), "must stay");
    EXPECT_TRUE(Exists(victim_folder));
    RemoveDirectoryLink(scratch);  // as a link, never what it points to
  }
}

}  // namespace
}  // namespace zem::system
