// Removing an earlier installation before an install, for real under Wine
// (registry redirected): which uninstallers may run elevated, and the
// installer's own removal of an installation whose folder others could
// have changed, with a planted uninst.exe (the demo stand-in, which writes
// its command line beside itself) that must never run.
#include "workers/earlier_uninstaller.h"

#include <gtest/gtest.h>

#include "demo/demo_product.h"
#include "system/child_process.h"
#include "system/environment.h"
#include "system/install_marker.h"
#include "system/product_names.h"
#include "system/program_files.h"
#include "system/reg_process.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::Exists;
using testing::RegistryRedirect;
using testing::ScratchFolder;
using workers::MayRunEarlierUninstaller;
using workers::RemoveEarlierInstallation;

TEST(EarlierUninstaller, RunsOnlyFromFoldersUsersCannotChange) {
  ScratchFolder user_writable(L"zem earlier open");
  ScratchFolder program_files(L"zem earlier", ProgramFilesFolder());
  ASSERT_TRUE(::CreateDirectoryW(program_files.Join(L"ZEM").c_str(), nullptr));
  EXPECT_TRUE(MayRunEarlierUninstaller(program_files.Join(L"ZEM\\uninst.exe")));
  // Wine keeps no Windows access lists, so a folder outside Program Files
  // never reads back as admin-only here.
  EXPECT_FALSE(MayRunEarlierUninstaller(user_writable.Join(L"uninst.exe")));
  EXPECT_FALSE(MayRunEarlierUninstaller(L"C:\\ZEM\\uninst.exe"));
  EXPECT_FALSE(MayRunEarlierUninstaller(L"uninst.exe"));
  // A folder that is not there yet, or a link in Program Files: nothing
  // runs from it.
  EXPECT_FALSE(MayRunEarlierUninstaller(program_files.Join(L"missing\\uninst.exe")));
  if (testing::MakeDirectoryLink(program_files.Join(L"linked"), user_writable.path())) {
    EXPECT_FALSE(MayRunEarlierUninstaller(program_files.Join(L"linked\\uninst.exe")));
    testing::RemoveDirectoryLink(program_files.Join(L"linked"));
  }
}

// The earlier uninstaller is held from its check to its start: while held
// it cannot be replaced, deleted or written, nor its folder renamed, and
// it still starts; once let go it can be replaced again.
TEST(EarlierUninstaller, AHeldProgramCannotBeSwappedAndStillStarts) {
  ScratchFolder scratch(L"zem pinned program");
  const std::wstring folder = scratch.Join(L"ZEM");
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring program = folder + L"\\uninst.exe";
  const std::wstring other = scratch.Join(L"other.exe");
  const std::wstring cmd = GetSystemFolder() + L"\\cmd.exe";
  ASSERT_TRUE(::CopyFileW(cmd.c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(testing::WriteBytes(other, "planted"));
  {
    const PinnedProgram pinned = PinProgramFile(program);
    ASSERT_TRUE(pinned);
    EXPECT_FALSE(::MoveFileExW(other.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(::DeleteFileW(program.c_str()));
    EXPECT_FALSE(::MoveFileExW(folder.c_str(), scratch.Join(L"moved").c_str(), 0));
    win::ScopedHandleOrInvalid writer(::CreateFileW(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer.IsValid());
    win::ScopedHandle started = testing::StartProgram(program, L"/d /c exit 7");
    ASSERT_TRUE(started);
    ASSERT_EQ(::WaitForSingleObject(started.Get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeProcess(started.Get(), &code));
    EXPECT_EQ(code, 7u);
  }
  EXPECT_TRUE(::MoveFileExW(other.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(PinProgramFile(scratch.Join(L"missing.exe")));
}

class EarlierRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(redirect_.ok());
    ::CreateDirectoryW(scratch_.Join(L"Apps").c_str(), nullptr);
    folder_ = scratch_.Join(L"Apps\\ZEM");
    ASSERT_TRUE(testing::CopyTree(testing::DemoProductFolder(), folder_));
    ASSERT_TRUE(Exists(folder_ + L"\\uninst.exe"));  // the recording stand-in
  }
  RegistryRedirect redirect_;
  ScratchFolder scratch_{L"zem earlier removal"};
  std::wstring folder_;
};

TEST_F(EarlierRemovalTest, RegisteredInstallationGoesWithItsRecords) {
  RegProcess records(folder_.c_str(), (folder_ + L"\\build.ini").c_str());
  ASSERT_TRUE(records.WriteUninstallRegistry());
  RemoveEarlierInstallation(folder_);
  EXPECT_FALSE(Exists(folder_ + L"\\ZEM.exe"));
  EXPECT_FALSE(Exists(folder_ + L"\\" + demo::kUninstallerLog));  // the planted program never ran
  EXPECT_FALSE(Exists(folder_));
  EXPECT_TRUE(GetInstalledFolderFromReg().empty());
}

TEST_F(EarlierRemovalTest, HandsetFolderGoesRecordsStay) {
  RegProcess records(L"C:\\Program Files\\ZEM", L"C:\\Program Files\\ZEM\\build.ini");
  ASSERT_TRUE(records.WriteUninstallRegistry());
  ASSERT_TRUE(WriteInstallMarker(folder_));
  RemoveEarlierInstallation(folder_);
  EXPECT_FALSE(Exists(folder_ + L"\\ZEM.exe"));
  EXPECT_FALSE(Exists(folder_ + L"\\" + demo::kUninstallerLog));
  EXPECT_EQ(GetInstalledFolderFromReg(), L"C:\\Program Files\\ZEM");
}

TEST_F(EarlierRemovalTest, UnmarkedForeignFolderIsLeftAlone) {
  RemoveEarlierInstallation(folder_);
  EXPECT_TRUE(Exists(folder_ + L"\\ZEM.exe"));
  EXPECT_TRUE(Exists(folder_ + L"\\uninst.exe"));
  EXPECT_FALSE(Exists(folder_ + L"\\" + demo::kUninstallerLog));
}

}  // namespace
}  // namespace zem::system
