// Removing an earlier installation before an install, for real under Wine
// (registry redirected): which uninstallers may run elevated, and the
// installer's own removal of an installation whose folder others could
// have changed, with a planted uninst.exe (the demo stand-in, which writes
// its command line beside itself) that must never run.
#include "workers/earlier_uninstaller.h"

#include <gtest/gtest.h>

#include "demo/demo_product.h"
#include "system/install_marker.h"
#include "system/product_names.h"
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
  EXPECT_TRUE(MayRunEarlierUninstaller(L"C:\\Program Files\\ZEM\\uninst.exe"));
  EXPECT_TRUE(MayRunEarlierUninstaller(L"C:\\Program Files (x86)\\Nubiset\\ZEM\\uninst.exe"));
  // Wine keeps no Windows access lists, so a folder outside Program Files
  // never reads back as admin-only here.
  EXPECT_FALSE(MayRunEarlierUninstaller(user_writable.Join(L"uninst.exe")));
  EXPECT_FALSE(MayRunEarlierUninstaller(L"C:\\ZEM\\uninst.exe"));
  EXPECT_FALSE(MayRunEarlierUninstaller(L"uninst.exe"));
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
