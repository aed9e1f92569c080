// base/file.h and base/file_system.h at their edges: positions past 2^31
// and 2^32 bytes, and paths past 260 characters. Natively and under Wine
// in both Windows builds (where a 32-bit size_t or a lost high half of an
// offset would show).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "base/file.h"
#include "base/file_system.h"
#include "base/long_path.h"
#include "test_util.h"

namespace zem {
namespace {

using testing::ScratchDir;

// Each write lands at its 64-bit offset and reads back from there; the
// length and a cut follow it. The file grows sparse on the file systems
// the tests run on (ext4 natively and under Wine), so no test writes
// gigabytes.
TEST(FileEdges, PositionsPast32Bits) {
  const uint64_t offsets[] = {(1ull << 31) - 1, 1ull << 31,       (1ull << 32) - 1, 1ull << 32,
                              (1ull << 32) + 1, 5000000000ull,    (1ull << 33) + 7};
  ScratchDir dir;
  const std::wstring path = JoinPath(dir.wide(), L"sparse.bin");
  for (uint64_t offset : offsets) {
    SCOPED_TRACE(offset);
    File file = File::CreateForUpdate(path, File::Share::kExclusive);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.WriteAllAt(offset, "edge", 4));
    ASSERT_TRUE(file.WriteAllAt(3, "low", 3));  // the front is not where the edge went
    uint64_t length = 0;
    ASSERT_TRUE(file.Length(&length));
    EXPECT_EQ(length, offset + 4);
    char bytes[8] = {};
    EXPECT_EQ(file.ReadAt(offset - 2, bytes, 8), 6u);  // two zeros, then the end of the file
    EXPECT_EQ(std::string(bytes, 6), std::string("\0\0edge", 6));
    EXPECT_EQ(file.ReadAt(3, bytes, 3), 3u);
    EXPECT_EQ(std::string(bytes, 3), "low");
    ASSERT_TRUE(file.Truncate(offset + 2));
    ASSERT_TRUE(file.Length(&length));
    EXPECT_EQ(length, offset + 2);
    EXPECT_EQ(file.ReadAt(offset, bytes, 4), 2u);
    EXPECT_EQ(std::string(bytes, 2), "ed");
    ASSERT_TRUE(file.Close());
    EXPECT_TRUE(File::OpenRead(path).Length(&length));
    EXPECT_EQ(length, offset + 2);
  }
  EXPECT_TRUE(RemoveFile(path));
}

// Eight folders of 40 characters: the file lies 336 characters below the
// scratch folder, past what the Win32 calls take without "\\?\".
std::wstring DeepBelow(const std::wstring& root) {
  std::wstring path = root;
  for (int i = 0; i < 8; ++i) path = JoinPath(path, L"level " + std::to_wstring(i) + L" " + std::wstring(31, L'd'));
  return path;
}

TEST(FileEdges, EveryCallTakesPathsPast260Characters) {
  ScratchDir dir;
  const std::wstring deep = DeepBelow(dir.wide());
  const std::wstring file = JoinPath(deep, L"deepest file.txt");
  ASSERT_GT(file.size() - dir.wide().size(), 300u);
  ASSERT_GE(file.size(), kLongPathFrom);

  std::vector<std::wstring> created;
  ASSERT_TRUE(CreateFolderTree(deep, &created));
  EXPECT_EQ(created.size(), 8u);
  EXPECT_TRUE(IsFolder(deep));
  EXPECT_FALSE(CreateFolder(deep));  // exists

  bool existed = true;
  File out = File::Create(file, File::Share::kExclusive, &existed);
  ASSERT_TRUE(out.IsOpen());
  EXPECT_FALSE(existed);
  ASSERT_TRUE(out.WriteAll("deep bytes", 10));
  ASSERT_TRUE(out.Close());
  EXPECT_TRUE(PathExists(file));
  EXPECT_FALSE(IsFolder(file));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(file, &bytes));
  EXPECT_EQ(bytes, "deep bytes");
  File update = File::CreateForUpdate(file, File::Share::kRead);
  ASSERT_TRUE(update.WriteAllAt(0, "again", 5));
  ASSERT_TRUE(update.Close());
  ASSERT_TRUE(ReadWholeFile(file, &bytes));
  EXPECT_EQ(bytes, "again");

  std::vector<std::wstring> listed;
  ASSERT_TRUE(EnumerateFolder(deep, [&](const std::wstring& name, bool) { listed.push_back(name); }));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::wstring>{L".", L"..", L"deepest file.txt"}));
  EXPECT_FALSE(IsEmptyFolder(deep));

  // A read-only file there is found and its mark cleared.
#ifdef _WIN32
  ASSERT_TRUE(::SetFileAttributesW(ExtendedLengthPath(file).c_str(), FILE_ATTRIBUTE_READONLY));
#else
  testing::fs::permissions(testing::PathOf(file), testing::fs::perms::owner_write, testing::fs::perm_options::remove);
#endif
  EXPECT_TRUE(ClearReadOnly(file));
  EXPECT_FALSE(ClearReadOnly(file));  // no mark any more
  out = File::Create(file, File::Share::kExclusive, &existed);
  ASSERT_TRUE(out.IsOpen());
  EXPECT_TRUE(existed);
  ASSERT_TRUE(out.Close());

  // Removed again, the file then each folder from the bottom: nothing stays.
  EXPECT_FALSE(RemoveEmptyFolder(deep));  // holds the file
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_FALSE(PathExists(file));
  EXPECT_FALSE(RemoveFile(file));
  for (auto it = created.rbegin(); it != created.rend(); ++it) EXPECT_TRUE(RemoveEmptyFolder(*it));
  EXPECT_TRUE(IsEmptyFolder(dir.wide()));
}

}  // namespace
}  // namespace zem
