// The admin-only folder security: the judgement of security descriptors
// (Program Files' own, a drive root's, a user's folder), folders the
// installer creates outside Program Files read back under Wine, folders
// that existed before, and the install marker.
#include "system/folder_security.h"

#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include "base/win/scoped_resource.h"
#include "system/install_folder.h"
#include "system/install_marker.h"
#include "tests/win/system/test_support.h"

namespace zem::system {
namespace {

using testing::Exists;
using testing::MakeDirectoryLink;
using testing::RemoveDirectoryLink;
using testing::ScratchFolder;
using testing::WriteBytes;

bool JudgeSddl(const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) << sddl;
  win::ScopedLocalMemory owned(sd);
  return IsAdminOnlySecurity(sd);
}

TEST(FolderSecurity, JudgesWhoMayChangeAFolder) {
  // Windows' own Program Files (TrustedInstaller's, creator-owner entry).
  constexpr wchar_t kTi[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  const std::wstring program_files =
      std::wstring(L"O:") + kTi + L"D:PAI(A;;FA;;;" + kTi + L")(A;CIIO;GA;;;" + kTi +
      L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)"
      L"(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)";
  struct Case {
    const char* what;
    std::wstring sddl;
    bool admin_only;
  } cases[] = {
      {"what the installer gives", kAdminOnlyFolderSddl, true},
      {"Program Files", program_files, true},
      {"owned by SYSTEM, a deny entry for users", L"O:SYD:P(A;OICI;FA;;;SY)(D;OICI;FA;;;BU)", true},
      {"a drive root: authenticated users may add and change",
       L"O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)(A;OICI;0x1200a9;;;BU)", false},
      {"users may create sub-folders", L"O:BAD:P(A;OICI;FA;;;BA)(A;CI;0x4;;;BU)", false},
      {"inherit-only write for everyone (new files writable)", L"O:BAD:P(A;OICI;FA;;;BA)(A;OIIO;FW;;;WD)", false},
      {"owned by a user (owners may change the DACL)", L"O:S-1-5-21-1-2-3-1001D:P(A;OICI;FA;;;BA)", false},
      {"a user with full control", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-5-21-1-2-3-1001)", false},
      {"users may delete", L"O:BAD:P(A;OICI;FA;;;BA)(A;;SD;;;BU)", false},
      {"no DACL: everyone may do anything", L"O:BA", false},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeSddl(c.sddl.c_str()), c.admin_only) << c.what;
  EXPECT_FALSE(IsAdminOnlySecurity(nullptr));
}

// The folders above an install folder: others may add names to them (a
// drive root lets every user make folders), never rename, delete or
// replace one, nor give themselves the right to.
TEST(FolderSecurity, JudgesWhoMayRenameWhatAFolderHolds) {
  constexpr wchar_t kTi[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  struct Case {
    const char* what;
    std::wstring sddl;
    bool keeps_names;
  } cases[] = {
      {"a drive root as Windows makes it (users add folders, own what they add)",
       std::wstring(L"O:") + kTi +
           L"D:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)(A;OICI;0x1200a9;;;BU)",
       true},
      {"what the installer gives", kAdminOnlyFolderSddl, true},
      {"users may create sub-folders and files", L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x6;;;BU)", true},
      {"full control for users on what is made inside only", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;FA;;;BU)", true},
      {"a folder a user made (the user owns it)", L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;BA)", false},
      {"users may delete what it holds", L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x40;;;BU)", false},
      {"users may delete or rename the folder itself", L"O:BAD:P(A;OICI;FA;;;BA)(A;;SD;;;AU)", false},
      {"users may change its access list", L"O:BAD:P(A;OICI;FA;;;BA)(A;;WD;;;BU)", false},
      {"users may take it over", L"O:BAD:P(A;OICI;FA;;;BA)(A;;WO;;;WD)", false},
      {"generic all for a user", L"O:BAD:P(A;OICI;FA;;;BA)(A;;GA;;;S-1-5-21-1-2-3-1001)", false},
      {"no DACL: everyone may do anything", L"O:BA", false},
  };
  for (const Case& c : cases) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        << c.what;
    win::ScopedLocalMemory owned(sd);
    EXPECT_EQ(IsNameKeepingSecurity(sd), c.keeps_names) << c.what;
  }
  EXPECT_FALSE(IsNameKeepingSecurity(nullptr));
}

// Wine keeps a file's security as Unix permissions: entries for other SIDs
// than the owner and Everyone are not kept, so what reads back is Wine's
// mapping. What it does keep: a folder made with the admin-only DACL gives
// Everyone nothing, where a plainly created one lets Everyone read.
bool EveryoneHasAccess(const std::wstring& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  EXPECT_EQ(::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &dacl, nullptr, &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  win::ScopedLocalMemory owned(sd);
  if (!dacl) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
        ::IsWellKnownSid(const_cast<DWORD*>(&allowed->SidStart), WinWorldSid) && allowed->Mask != 0) {
      return true;
    }
  }
  return false;
}

TEST(FolderSecurity, CreatedFoldersAreClosedToOthers) {
  ScratchFolder scratch(L"zem secured folder");
  ASSERT_TRUE(EveryoneHasAccess(scratch.path()));  // the parent lets Everyone read
  const std::wstring folder = scratch.Join(L"Apps\\Nubiset\\ZEM");
  EXPECT_EQ(CreateAdminOnlyFolder(folder), FolderCreation::kCreated);
  ASSERT_TRUE(Exists(folder));
  // The folder and each parent made for it.
  EXPECT_FALSE(EveryoneHasAccess(folder));
  EXPECT_FALSE(EveryoneHasAccess(scratch.Join(L"Apps")));
  EXPECT_FALSE(EveryoneHasAccess(scratch.Join(L"Apps\\Nubiset")));
  // (Files made inside inherit the entries on Windows; Wine gives new files
  // the Unix defaults, so that is not checked here.)
  // An existing folder is left as it is.
  EXPECT_EQ(CreateAdminOnlyFolder(scratch.path()), FolderCreation::kExisted);
  EXPECT_TRUE(EveryoneHasAccess(scratch.path()));
  ASSERT_TRUE(WriteBytes(scratch.Join(L"file"), "x"));
  EXPECT_EQ(CreateAdminOnlyFolder(scratch.Join(L"file")), FolderCreation::kFailed);
}

TEST(FolderSecurity, InstallFolderPreparation) {
  ScratchFolder scratch(L"zem install folder");
  // Missing: made admin-only. Prepared again (an update into it): used.
  const std::wstring typed = scratch.Join(L"D drive\\ZEM");
  EXPECT_EQ(PrepareInstallFolder(typed, true), InstallFolderPrep::kSecuredCreated);
  EXPECT_FALSE(EveryoneHasAccess(typed));
  EXPECT_TRUE(IsUsable(PrepareInstallFolder(typed, false)));
  // An empty folder somebody made beforehand is taken over.
  const std::wstring open_folder = scratch.Join(L"already there");
  ASSERT_TRUE(::CreateDirectoryW(open_folder.c_str(), nullptr));
  ASSERT_TRUE(EveryoneHasAccess(open_folder));
  EXPECT_EQ(PrepareInstallFolder(open_folder, false), InstallFolderPrep::kTakenOver);
  EXPECT_FALSE(EveryoneHasAccess(open_folder));
  // One with a file planted in it is refused and left as it was.
  const std::wstring planted = scratch.Join(L"planted");
  ASSERT_TRUE(::CreateDirectoryW(planted.c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(planted + L"\\version.dll", "x"));
  EXPECT_EQ(PrepareInstallFolder(planted, false), InstallFolderPrep::kRefused);
  EXPECT_TRUE(EveryoneHasAccess(planted));
  EXPECT_TRUE(Exists(planted + L"\\version.dll"));
  // A file of that name; no name.
  EXPECT_EQ(PrepareInstallFolder(planted + L"\\version.dll", true), InstallFolderPrep::kRefused);
  EXPECT_EQ(PrepareInstallFolder(L"", false), InstallFolderPrep::kFailed);
}

// A link at each level of the install folder's path: the folder itself, the
// folder above it, and one further up with the install folder still
// missing. Each is refused and nothing is made behind the link.
TEST(FolderSecurity, ALinkOnTheInstallFolderPathIsRefused) {
  ScratchFolder scratch(L"zem linked install folder");
  const std::wstring target = scratch.Join(L"a user's folder");
  ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
  const std::wstring link = scratch.Join(L"Apps");
  if (!MakeDirectoryLink(link, target)) {
    RemoveDirectoryLink(link);
    GTEST_SKIP() << "no directory links on this system";
  }
  const struct {
    const char* what;
    std::wstring folder;
  } cases[] = {
      {"the folder is the link", link},
      {"the link is the parent", link + L"\\ZEM"},
      {"the link is further up, the rest missing", link + L"\\Nubiset\\ZEM"},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> created;
    EXPECT_EQ(PrepareInstallFolder(c.folder, true, &created), InstallFolderPrep::kRefused) << c.what;
    EXPECT_TRUE(created.empty()) << c.what;
    EXPECT_FALSE(Exists(target + L"\\ZEM")) << c.what;
    EXPECT_FALSE(Exists(target + L"\\Nubiset")) << c.what;
  }
  EXPECT_TRUE(EveryoneHasAccess(target));
  RemoveDirectoryLink(link);
  EXPECT_TRUE(Exists(target));
}

TEST(InstallMarker, NamesItsOwnFolderOnly) {
  ScratchFolder scratch(L"zem marker");
  const std::wstring folder = scratch.Join(L"Phone");
  const std::wstring copy = scratch.Join(L"Copy of Phone");
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(copy.c_str(), nullptr));
  EXPECT_FALSE(InstallMarkerNames(folder));
  ASSERT_TRUE(WriteInstallMarker(folder + L"\\"));
  EXPECT_TRUE(InstallMarkerNames(folder));
  EXPECT_TRUE(InstallMarkerNames(folder + L"\\"));
  // A copy of the folder's contents elsewhere is not an install folder.
  ASSERT_TRUE(::CopyFileW((folder + L"\\uninst.dat").c_str(), (copy + L"\\uninst.dat").c_str(), FALSE));
  EXPECT_FALSE(InstallMarkerNames(copy));
  // Text that names nothing, or something else.
  ASSERT_TRUE(WriteBytes(copy + L"\\uninst.dat", ""));
  EXPECT_FALSE(InstallMarkerNames(copy));
  ASSERT_TRUE(WriteBytes(copy + L"\\uninst.dat", "C:\\"));
  EXPECT_FALSE(InstallMarkerNames(copy));
  // Writing replaces what was there.
  ASSERT_TRUE(WriteInstallMarker(copy));
  EXPECT_TRUE(InstallMarkerNames(copy));
}

}  // namespace
}  // namespace zem::system
