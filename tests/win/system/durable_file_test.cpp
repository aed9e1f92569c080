// WriteFileDurably against real files: the file replaced whole, and its
// scratch name never written through, whatever stands there.
#include "system/durable_file.h"

#include <gtest/gtest.h>

#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

TEST(WriteFileDurablyTest, ReplacesTheFileWholeAndLeavesNoScratch) {
  ScratchFolder folder;
  const std::wstring path = folder.Join(L"report.json");
  ASSERT_TRUE(WriteFileDurably(path, "first"));
  ASSERT_TRUE(WriteFileDurably(path, "second, longer"));
  EXPECT_EQ(ReadBytes(path), "second, longer");
  EXPECT_FALSE(Exists(path + L".new"));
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

}  // namespace
}  // namespace zem::system
