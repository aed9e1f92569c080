// The run's work folder for real under Wine: new names, the protected DACL
// read back from the file system, the handle that keeps the folder in
// place, removal, and parents it cannot use.
#include "system/work_folder.h"

#include <gtest/gtest.h>

#include <aclapi.h>

#include <set>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/path_compare.h"
#include "base/win/scoped_resource.h"
#include "tests/win/common/scratch_folder.h"

namespace zem::system {
namespace {

using zem::test::Exists;
using zem::test::ScratchFolder;

std::vector<BYTE> Sid(WELL_KNOWN_SID_TYPE type) {
  std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  EXPECT_TRUE(::CreateWellKnownSid(type, nullptr, sid.data(), &size));
  return sid;
}

// The security of |path| as the file system gives it back.
struct ReadBack {
  bool read = false;
  bool protected_dacl = false;
  std::vector<BYTE> owner;
  struct Ace {
    std::vector<BYTE> sid;
    BYTE type;
    BYTE flags;
    ACCESS_MASK mask;
  };
  std::vector<Ace> aces;

  bool OwnerIs(WELL_KNOWN_SID_TYPE type) const {
    return !owner.empty() && ::EqualSid(const_cast<BYTE*>(owner.data()), Sid(type).data());
  }
};

ReadBack ReadSecurity(const std::wstring& path) {
  ReadBack back;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return back;
  }
  back.read = true;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  back.protected_dacl = (control & SE_DACL_PROTECTED) != 0;
  if (owner) {
    back.owner.assign(static_cast<BYTE*>(owner), static_cast<BYTE*>(owner) + ::GetLengthSid(owner));
  }
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) continue;
    auto* header = static_cast<ACE_HEADER*>(ace);
    ReadBack::Ace entry{{}, header->AceType, header->AceFlags, 0};
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      PSID sid = &allowed->SidStart;
      entry.mask = allowed->Mask;
      entry.sid.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + ::GetLengthSid(sid));
    }
    back.aces.push_back(entry);
  }
  ::LocalFree(descriptor);
  return back;
}

// Every entry allows, and only SYSTEM, Administrators or the folder's
// owner: no entry for Everyone, Users, Authenticated Users or anyone else.
// Where the file system keeps security descriptors (Windows), also: the
// owner is SYSTEM or Administrators, both have full control, the DACL is
// protected and |inherited| says whether the entries came from above. Wine
// keeps none: it turns the descriptor into the Unix mode and reads back
// SYSTEM and the owner (the user) with full control and nobody else.
void ExpectPrivate(const ReadBack& back, bool inherited) {
  ASSERT_TRUE(back.read);
  const std::vector<BYTE> system = Sid(WinLocalSystemSid);
  const std::vector<BYTE> admins = Sid(WinBuiltinAdministratorsSid);
  bool has_system = false, has_admins = false;
  for (const ReadBack::Ace& ace : back.aces) {
    ASSERT_EQ(ace.type, ACCESS_ALLOWED_ACE_TYPE);
    ASSERT_FALSE(ace.sid.empty());
    PSID sid = const_cast<BYTE*>(ace.sid.data());
    const bool is_system = ::EqualSid(sid, const_cast<BYTE*>(system.data()));
    const bool is_admins = ::EqualSid(sid, const_cast<BYTE*>(admins.data()));
    const bool is_owner = !back.owner.empty() && ::EqualSid(sid, const_cast<BYTE*>(back.owner.data()));
    EXPECT_TRUE(is_system || is_admins || is_owner) << "an entry for another account";
    has_system |= is_system;
    has_admins |= is_admins;
    if (is_system) {
      EXPECT_EQ(ace.mask & FILE_ALL_ACCESS, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
    }
  }
  EXPECT_TRUE(has_system);
  if (!back.OwnerIs(WinBuiltinAdministratorsSid) && !back.OwnerIs(WinLocalSystemSid)) return;  // Wine
  EXPECT_TRUE(has_admins);
  EXPECT_EQ(back.protected_dacl, !inherited);
  for (const ReadBack::Ace& ace : back.aces) {
    EXPECT_EQ((ace.flags & INHERITED_ACE) != 0, inherited);
    EXPECT_EQ(ace.mask & FILE_ALL_ACCESS, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
  }
}

// Some entry grants access to Everyone (what a folder with the parent's
// rights shows here).
bool GrantsEveryone(const ReadBack& back) {
  const std::vector<BYTE> everyone = Sid(WinWorldSid);
  for (const ReadBack::Ace& ace : back.aces) {
    if (ace.type == ACCESS_ALLOWED_ACE_TYPE && !ace.sid.empty() &&
        ::EqualSid(const_cast<BYTE*>(ace.sid.data()), const_cast<BYTE*>(everyone.data()))) {
      return true;
    }
  }
  return false;
}

// Whether this process's token has the Administrators group enabled, by
// the system's own membership check: an administrator's filtered
// (unelevated) token has it for deny only, so true means elevated or UAC
// off. Wine's default user is such an administrator.
bool AdministratorsGroupEnabled() {
  std::vector<BYTE> admins = Sid(WinBuiltinAdministratorsSid);
  BOOL member = FALSE;
  return ::CheckTokenMembership(nullptr, admins.data(), &member) && member;
}

std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

class WorkFolderTest : public ::testing::Test {
 protected:
  ScratchFolder parent_{L"zem work folder test"};
};

TEST_F(WorkFolderTest, EachFolderIsNewWithARandomNameAndGoesWithItsOwner) {
  std::set<std::wstring> paths;
  {
    std::vector<WorkFolder> folders;
    for (int i = 0; i < 8; ++i) {
      folders.push_back(WorkFolder::Create(parent_.path()));
      ASSERT_TRUE(folders.back());
      const std::wstring& path = folders.back().path();
      EXPECT_EQ(path.substr(0, parent_.path().size() + 1), parent_.path() + L"\\");
      EXPECT_TRUE(IsWorkFolderName(NameOf(path))) << NameOf(path).c_str();
      EXPECT_TRUE(IsFolder(path));
      paths.insert(path);
    }
    EXPECT_EQ(paths.size(), 8u);
    ASSERT_TRUE(CreateFolderTree(folders[0].Join(L"a\\b")));
    ASSERT_TRUE(zem::test::WriteBytes(folders[0].Join(L"a\\b\\c.txt"), "c"));
    // A moved folder is owned once: the moved-from owner removes nothing.
    WorkFolder moved = std::move(folders[1]);
    folders[1] = WorkFolder();
    EXPECT_TRUE(IsFolder(moved.path()));
  }
  for (const std::wstring& path : paths) EXPECT_FALSE(Exists(path));
}

TEST_F(WorkFolderTest, ReleaseLeavesTheFolderAndRemoveReportsItsEnd) {
  std::wstring kept;
  {
    WorkFolder folder = WorkFolder::Create(parent_.path());
    ASSERT_TRUE(folder);
    kept = folder.path();
    folder.Release();
    EXPECT_FALSE(folder);
  }
  EXPECT_TRUE(IsFolder(kept));
  WorkFolder removed = WorkFolder::Create(parent_.path());
  ASSERT_TRUE(removed);
  const std::wstring path = removed.path();
  ASSERT_TRUE(zem::test::WriteBytes(removed.Join(L"x.bin"), "x"));
  EXPECT_TRUE(removed.Remove());
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(removed.Remove()) << "nothing left to remove";
}

// Read back from the file system: only SYSTEM, Administrators and the
// owner have access, nothing inherited from the parent (which lets
// everyone read here), and (where descriptors are kept) what is made
// inside is just as private.
TEST_F(WorkFolderTest, APrivateFolderIsForSystemAdministratorsAndItsOwnerOnly) {
  ASSERT_TRUE(GrantsEveryone(ReadSecurity(parent_.path()))) << "the parent lets everyone read";
  WorkFolder folder = WorkFolder::Create(parent_.path(), WorkFolderAccess::kPrivate);
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder.is_private());
  const ReadBack back = ReadSecurity(folder.path());
  ExpectPrivate(back, false);

  // Wine gives what is made inside the default mode; the folder's own mode
  // keeps everyone else out of it there.
  if (!back.OwnerIs(WinBuiltinAdministratorsSid) && !back.OwnerIs(WinLocalSystemSid)) return;
  ASSERT_TRUE(CreateFolder(folder.Join(L"setupmodule")));
  ASSERT_TRUE(zem::test::WriteBytes(folder.Join(L"setupmodule\\skin_core.dll"), "MZ"));
  ExpectPrivate(ReadSecurity(folder.Join(L"setupmodule")), true);
  ExpectPrivate(ReadSecurity(folder.Join(L"setupmodule\\skin_core.dll")), true);
}

// Under Wine the test process is an administrator's, elevated: the
// default is the private folder. Unelevated it would be the parent's
// rights.
TEST_F(WorkFolderTest, AnElevatedProcessGetsAPrivateFolderByDefault) {
  if (!AdministratorsGroupEnabled()) GTEST_SKIP() << "not elevated: the private default is not seen here";
  EXPECT_TRUE(ProcessIsElevatedOrSystem());
  WorkFolder folder = WorkFolder::Create(parent_.path());
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder.is_private());
  ExpectPrivate(ReadSecurity(folder.path()), false);
}

// Sets an environment variable of this process for a scope.
class EnvironmentOverride {
 public:
  EnvironmentOverride(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[32768];
    const DWORD n = ::GetEnvironmentVariableW(name, old, 32768);
    had_ = n > 0 && n < 32768;
    if (had_) old_.assign(old, n);
    EXPECT_TRUE(::SetEnvironmentVariableW(name, value.c_str()));
  }
  ~EnvironmentOverride() { ::SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  const wchar_t* name_;
  bool had_ = false;
  std::wstring old_;
};

// The user's temporary folder lies in their profile, where a junction on
// the way can be retargeted after the name appears: an elevated process
// makes its folder in the system's own temporary folder instead, found
// from the Windows folder (never the environment), and it is private
// whatever access was asked for.
TEST_F(WorkFolderTest, AnElevatedProcessesDefaultFolderIsInTheSystemsTemporaryFolder) {
  if (!ProcessIsElevatedOrSystem()) GTEST_SKIP() << "not elevated: the user's temporary folder is used";
  wchar_t windows[MAX_PATH] = {};
  const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
  ASSERT_TRUE(length > 0 && length < MAX_PATH);
  const std::wstring system_temp = std::wstring(windows, length) + L"\\Temp";
  EXPECT_EQ(DefaultWorkFolderParent(), system_temp);
  // The environment names another folder: it is not consulted.
  EnvironmentOverride tmp(L"TMP", parent_.path()), temp(L"TEMP", parent_.path());
  for (WorkFolderAccess access : {WorkFolderAccess::kAuto, WorkFolderAccess::kInherited}) {
    WorkFolder folder = WorkFolder::Create(L"", access);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(IsPathBelowFolder(folder.path(), system_temp)) << folder.path();
    EXPECT_TRUE(folder.is_private()) << folder.path();
    EXPECT_TRUE(folder.Remove());
  }
}

TEST_F(WorkFolderTest, AnInheritingFolderKeepsTheParentsRights) {
  WorkFolder folder = WorkFolder::Create(parent_.path(), WorkFolderAccess::kInherited);
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder.is_private());
  EXPECT_TRUE(GrantsEveryone(ReadSecurity(folder.path())));
}

// While its owner lives the folder cannot be renamed or replaced, nor can
// the folder above it.
TEST_F(WorkFolderTest, TheFolderIsHeldInPlaceWhileItsOwnerLives) {
  const std::wstring parent = parent_.Join(L"parent");
  ASSERT_TRUE(CreateFolder(parent));
  WorkFolder folder = WorkFolder::Create(parent);
  ASSERT_TRUE(folder);
  EXPECT_FALSE(::MoveFileW(folder.path().c_str(), parent_.Join(L"moved").c_str()));
  EXPECT_FALSE(::RemoveDirectoryW(folder.path().c_str()));
  EXPECT_TRUE(IsFolder(folder.path()));
  const std::wstring path = folder.path();
  folder.Release();
  EXPECT_TRUE(::MoveFileW(path.c_str(), parent_.Join(L"moved").c_str()));
}

TEST_F(WorkFolderTest, AParentThatCannotHoldOneGivesNoFolder) {
  ASSERT_TRUE(zem::test::WriteBytes(parent_.Join(L"a file"), "x"));
  const std::wstring parents[] = {parent_.Join(L"missing"), parent_.Join(L"a file"),
                                  L"C:\\" + std::wstring(MAX_PATH + 40, L'x')};
  for (const std::wstring& parent : parents) {
    WorkFolder folder = WorkFolder::Create(parent);
    EXPECT_FALSE(folder);
    EXPECT_TRUE(folder.path().empty());
  }
}

TEST(WorkFolderNameTest, OnlyThePrefixAndSixteenLowerHexDigits) {
  struct Case {
    const wchar_t* name;
    bool ours;
  } cases[] = {
      {L"zemsetup-0123456789abcdef", true},
      {L"zemsetup-0123456789abcde", false},
      {L"zemsetup-0123456789abcdef0", false},
      {L"zemsetup-0123456789ABCDEF", false},
      {L"zemsetup-0123456789abcdeg", false},
      {L"setupmodule", false},
      {L"Downloads", false},
      {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWorkFolderName(c.name), c.ours) << c.name;
}

}  // namespace
}  // namespace zem::system
