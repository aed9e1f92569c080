// ScopedScratchFile (base/scoped_scratch_file.h): what is left of a scratch
// file after each way out of the guard's scope, the File that writes it
// still open (Windows deletes no open file, so the guard closes it first).
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "base/file.h"
#include "base/scoped_scratch_file.h"
#include "test_util.h"

namespace zem {
namespace {

using testing::ScratchDir;

struct Case {
  const char* what;
  // Runs with the scratch file created and its File open; the guard ends
  // with the scope of the call.
  std::function<void(File& file, const std::wstring& path)> use;
  bool file_stays;
};

TEST(ScopedScratchFileTest, WhatIsLeftAfterEachWayOut) {
  const Case cases[] = {
      {"end of scope", [](File& file, const std::wstring& path) { ScopedScratchFile scratch(path, &file); },
       false},
      {"end of scope, the file closed already",
       [](File& file, const std::wstring& path) {
         ScopedScratchFile scratch(path, &file);
         ASSERT_TRUE(file.Close());
       },
       false},
      {"kept", [](File& file, const std::wstring& path) { ScopedScratchFile(path, &file).Keep(); }, true},
      {"discarded early, then the scope ends",
       [](File& file, const std::wstring& path) {
         ScopedScratchFile scratch(path, &file);
         scratch.Discard();
         EXPECT_FALSE(PathExists(path));
         EXPECT_FALSE(file.IsOpen());
       },
       false},
      {"moved, and the new owner keeps it",
       [](File& file, const std::wstring& path) {
         std::optional<ScopedScratchFile> first(std::in_place, path, &file);
         ScopedScratchFile second(std::move(*first));
         first.reset();  // the moved-from guard discards nothing
         EXPECT_TRUE(PathExists(path));
         second.Keep();
       },
       true},
      {"an exception on the way out",
       [](File& file, const std::wstring& path) {
         try {
           ScopedScratchFile scratch(path, &file);
           throw std::bad_alloc();
         } catch (const std::bad_alloc&) {
         }
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::wstring path = testing::Wide(dir / L"contents.tmp");
    File file = File::CreateForUpdate(path, File::Share::kRead);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.WriteAll("bytes", 5));
    c.use(file, path);
    EXPECT_EQ(PathExists(path), c.file_stays);
  }
}

}  // namespace
}  // namespace zem
