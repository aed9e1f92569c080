#include "system/folder_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "base/protected_folders.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"

namespace zem::system {
namespace {

// Rights that change an object or what is in it.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                      FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                      GENERIC_ALL | MAXIMUM_ALLOWED;

// NT SERVICE\TrustedInstaller, the owner of the system's own folders.
constexpr wchar_t kTrustedInstallerSid[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsTrustedSid(PSID sid) {
  if (!sid || !::IsValidSid(sid)) return false;
  if (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return true;
  PSID installer = nullptr;
  if (!::ConvertStringSidToSidW(kTrustedInstallerSid, &installer)) return false;
  win::ScopedLocalMemory owned(installer);
  return ::EqualSid(sid, installer) != FALSE;
}

// Rights that rename, delete or replace an object or what is in it, or
// give them to anyone.
constexpr ACCESS_MASK kRenameRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL | MAXIMUM_ALLOWED;

bool IsCreatorSid(PSID sid) {
  return ::IsWellKnownSid(sid, WinCreatorOwnerSid) || ::IsWellKnownSid(sid, WinCreatorGroupSid);
}

// Creates one folder with the admin-only security; the owner is dropped
// when the process may not set it. ERROR_SUCCESS or the creation's error.
DWORD CreateOneAdminOnlyFolder(const std::wstring& folder) {
  DWORD error = ERROR_INVALID_PARAMETER;
  for (const wchar_t* sddl : {kAdminOnlyFolderSddl, kAdminOnlyFolderDaclSddl}) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) {
      return ::GetLastError();
    }
    win::ScopedLocalMemory owned(sd);
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), sd, FALSE};
    if (::CreateDirectoryW(folder.c_str(), &attributes)) return ERROR_SUCCESS;
    error = ::GetLastError();
    if (error != ERROR_INVALID_OWNER && error != ERROR_PRIVILEGE_NOT_HELD) return error;
  }
  return error;
}


}  // namespace

FolderCreation CreateAdminOnlyFolder(const std::wstring& folder, std::vector<std::wstring>* created) {
  const std::wstring path = NormalizeFolderPath(folder);
  if (path.empty()) return FolderCreation::kFailed;
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderCreation::kExisted : FolderCreation::kFailed;
  }
  // The missing folders, from the deepest up to the first that exists.
  std::vector<std::wstring> missing;
  std::wstring at = path;
  while (!at.empty() && !IsDriveRoot(at) && ::GetFileAttributesW(at.c_str()) == INVALID_FILE_ATTRIBUTES) {
    missing.push_back(at);
    size_t slash = at.rfind(L'\\');
    if (slash == std::wstring::npos) break;
    at = at.substr(0, slash);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    DWORD error = CreateOneAdminOnlyFolder(*it);
    if (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS) {
      win::TraceError(__func__, *it + L": not created", error);
      return FolderCreation::kFailed;
    }
    if (error == ERROR_SUCCESS && created) created->push_back(*it);
  }
  return FolderCreation::kCreated;
}

FolderTakeOver TakeOverEmptyFolder(const std::wstring& folder) {
  const std::wstring path = NormalizeFolderPath(folder);
  {
    // The folder itself, never what a link points to; without
    // FILE_SHARE_DELETE nobody can rename it or put a link in its place
    // while it is judged and deleted.
    win::ScopedHandleOrInvalid handle(::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.IsValid()) {
      win::TraceLastError(__func__, path + L": cannot be opened");
      return FolderTakeOver::kFailed;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(handle.Get(), &info)) {
      win::TraceLastError(__func__, path + L": cannot be read");
      return FolderTakeOver::kFailed;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderTakeOver::kLink;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FolderTakeOver::kFailed;
    // The system deletes a folder only when it is empty: anything put in
    // meanwhile makes this fail.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (!::SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &disposition, sizeof(disposition))) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_DIR_NOT_EMPTY) return FolderTakeOver::kNotEmpty;
      win::TraceError(__func__, path + L": cannot be replaced", error);
      return FolderTakeOver::kFailed;
    }
  }
  // Made again with the admin-only security. One that is there again was
  // made by someone else in between.
  switch (CreateAdminOnlyFolder(path)) {
    case FolderCreation::kCreated: return FolderTakeOver::kSecured;
    case FolderCreation::kExisted: return FolderTakeOver::kNotEmpty;
    case FolderCreation::kFailed: break;
  }
  return FolderTakeOver::kFailed;
}

namespace {

// Whether the owner of |sd| is trusted and no allow entry grants another
// SID one of |rights| (|self_only|: entries that apply to the object
// itself, inherit-only ones skipped). Entries of other types than allow
// and deny are not judged: false.
bool OnlyTrustedHold(PSECURITY_DESCRIPTOR sd, ACCESS_MASK rights, bool self_only) {
  if (!sd || !::IsValidSecurityDescriptor(sd)) return false;
  PSID owner = nullptr;
  BOOL owner_defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(sd, &owner, &owner_defaulted) || !IsTrustedSid(owner)) return false;
  BOOL present = FALSE;
  BOOL dacl_defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(sd, &present, &dacl, &dacl_defaulted) || !present || !dacl) return false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) return false;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;  // object or callback entries: not judged
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (self_only && (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    if ((allowed->Mask & rights) == 0 || IsTrustedSid(sid) || IsCreatorSid(sid)) continue;
    return false;
  }
  return true;
}

bool JudgePath(const std::wstring& path, bool (*judge)(PSECURITY_DESCRIPTOR)) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  DWORD result = ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         nullptr, nullptr, &sd);
  if (result != ERROR_SUCCESS) return false;
  win::ScopedLocalMemory owned(sd);
  return judge(sd);
}

}  // namespace

bool IsAdminOnlySecurity(PSECURITY_DESCRIPTOR sd) { return OnlyTrustedHold(sd, kChangeRights, false); }

bool IsNameKeepingSecurity(PSECURITY_DESCRIPTOR sd) { return OnlyTrustedHold(sd, kRenameRights, true); }

bool IsAdminOnlyPath(const std::wstring& path) { return JudgePath(path, IsAdminOnlySecurity); }

bool IsNameKeepingPath(const std::wstring& path) { return JudgePath(path, IsNameKeepingSecurity); }


}  // namespace zem::system
