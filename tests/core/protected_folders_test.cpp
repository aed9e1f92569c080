// The rule that keeps a removal away from folders it must never empty,
// with a machine's known folders handed in as a Windows machine has them
// (a profile on D:, Documents redirected elsewhere).
#include <gtest/gtest.h>

#include <string>

#include "base/protected_folders.h"

namespace zem {
namespace {

ProtectedFolderSet Machine() {
  ProtectedFolderSet set;
  set.trees = {L"C:\\Windows"};
  set.folders = {L"C:\\Program Files", L"C:\\Program Files (x86)", L"C:\\Users", L"D:\\Users\\ann",
                 L"D:\\Users\\ann\\Desktop", L"E:\\Data\\Documents", L"D:\\Users\\ann\\Downloads"};
  set.parents_of_protected = {L"C:\\Users"};
  return set;
}

TEST(ProtectedFolders, NormalizedText) {
  struct Case {
    const wchar_t* path;
    const wchar_t* normalized;
  } cases[] = {
      {L"C:/Apps//ZEM\\", L"C:\\Apps\\ZEM"},   {L"C:\\", L"C:"},
      {L"C:\\\\\\", L"C:"},                     {L"\\\\?\\C:\\x\\", L"C:\\x"},
      {L"\\\\?\\UNC\\srv\\share\\x", L"\\\\srv\\share\\x"},
      {L"\\\\srv\\\\share", L"\\\\srv\\share"}, {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeFolderPath(c.path), c.normalized) << c.path;
}

TEST(ProtectedFolders, RefusedFolders) {
  const wchar_t* refused[] = {
      // Drive roots, however written.
      L"C:\\", L"C:", L"c:/", L"E:\\\\", L"\\\\?\\E:\\", L"\\\\server\\share", L"\\\\server\\share\\",
      L"\\\\?\\UNC\\server\\share", L"\\\\server", L"\\", L"",
      // Not absolute, or with parts that hide where it is.
      L"Phone", L"C:Phone", L"C:\\Apps\\..", L"C:\\Apps\\.\\ZEM", L"\\\\.\\C:",
      // The Windows folder and everything in it.
      L"C:\\Windows", L"c:\\WINDOWS\\System32", L"C:\\Windows\\Temp\\ZEM",
      // Program Files roots (not their sub-folders).
      L"C:\\Program Files", L"C:\\program files (X86)\\",
      // The profiles folder, any profile root, the shell folders, and
      // every folder above one of them.
      L"C:\\Users", L"C:\\Users\\bob", L"C:\\Users\\Public", L"D:\\Users\\ann", L"D:\\Users",
      L"D:\\Users\\ann\\Desktop", L"D:\\Users\\ann\\Downloads", L"E:\\Data\\Documents", L"E:\\Data",
  };
  for (const wchar_t* folder : refused) EXPECT_TRUE(IsProtectedFolder(folder, Machine())) << folder;
}

TEST(ProtectedFolders, InstallFoldersStayRemovable) {
  const wchar_t* allowed[] = {
      L"C:\\Program Files\\ZEM",       L"C:\\Program Files (x86)\\ZEM", L"D:\\ZEM",
      L"E:\\My Phone\\ZEM",            L"C:\\Users\\bob\\Apps\\ZEM",    L"D:\\Users\\ann\\Downloads\\ZEM",
      L"\\\\server\\share\\ZEM",       L"C:\\WindowsApps\\ZEM",         L"C:\\Program Files Extra",
      L"E:\\Data\\Documents2",         L"C:\\Apps\\...ZEM",
  };
  for (const wchar_t* folder : allowed) EXPECT_FALSE(IsProtectedFolder(folder, Machine())) << folder;
}

TEST(ProtectedFolders, DriveRootsOnly) {
  EXPECT_TRUE(IsDriveRoot(L"Z:\\"));
  EXPECT_TRUE(IsDriveRoot(L"\\\\nas\\phone\\"));
  EXPECT_FALSE(IsDriveRoot(L"Z:\\ZEM"));
  EXPECT_FALSE(IsDriveRoot(L"\\\\nas\\phone\\ZEM"));
}

}  // namespace
}  // namespace zem
