#include "system/work_folder.h"

#include <winternl.h>

#include <cwchar>
#include <utility>
#include <vector>

#include "base/file_system.h"
#include "base/win/system_library.h"
#include "base/win/trace.h"
#include "system/folder_tree.h"
#include "system/nt_file.h"

namespace zem::system {
namespace {

using zem::win::Trace;
using zem::win::TraceError;
using zem::win::TraceLastError;

// A clash with a random 64-bit name means someone is making names for us;
// a few draws are plenty.
constexpr int kNameAttempts = 16;
constexpr size_t kRandomDigits = 16;

std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!::CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

// The token information of class |kind| of the process token; empty when it
// cannot be read.
std::vector<BYTE> ProcessTokenInformation(TOKEN_INFORMATION_CLASS kind) {
  zem::win::ScopedHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return {};
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), kind, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> data(size);
  if (!::GetTokenInformation(token.Get(), kind, data.data(), size, &size)) return {};
  return data;
}

bool ProcessIsSystem() {
  std::vector<BYTE> user = ProcessTokenInformation(TokenUser);
  std::vector<BYTE> system = WellKnownSid(WinLocalSystemSid);
  if (user.empty() || system.empty()) return false;
  return ::EqualSid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, system.data()) != FALSE;
}

// "zemsetup-" and 16 hex digits from the system's random source; empty when
// it gives none (a guessable name is never made up instead).
std::wstring RandomFolderName() {
  unsigned char bytes[kRandomDigits / 2];
  constexpr ULONG kSystemPreferredRng = 0x00000002;  // BCRYPT_USE_SYSTEM_PREFERRED_RNG
  const win::BcryptFunctions& bcrypt = win::Bcrypt();
  if (!bcrypt.available || bcrypt.GenRandom(nullptr, bytes, sizeof(bytes), kSystemPreferredRng) < 0) {
    return std::wstring();
  }
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring name = kWorkFolderPrefix;
  for (unsigned char b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name;
}

// The protected security descriptor: owner SYSTEM (running as SYSTEM) or
// Administrators, full control for SYSTEM and Administrators, inherited
// by everything made inside, nothing inherited from above.
class PrivateSecurity {
 public:
  bool Build() {
    system_ = WellKnownSid(WinLocalSystemSid);
    admins_ = WellKnownSid(WinBuiltinAdministratorsSid);
    if (system_.empty() || admins_.empty()) return false;
    owner_ = ProcessIsSystem() ? system_ : admins_;
    const DWORD acl_size = static_cast<DWORD>(sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) +
                                              system_.size() + admins_.size());
    acl_.assign(acl_size, 0);
    auto* acl = reinterpret_cast<ACL*>(acl_.data());
    const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    return ::InitializeAcl(acl, acl_size, ACL_REVISION) &&
           ::AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, system_.data()) &&
           ::AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, admins_.data()) &&
           ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           ::SetSecurityDescriptorOwner(&descriptor_, owner_.data(), FALSE) &&
           ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
           ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }
  SECURITY_DESCRIPTOR* descriptor() { return &descriptor_; }
  PSID owner() { return owner_.data(); }
  PACL dacl() { return reinterpret_cast<ACL*>(acl_.data()); }

 private:
  std::vector<BYTE> system_, admins_, owner_, acl_;
  SECURITY_DESCRIPTOR descriptor_ = {};
};

// The NT form of an absolute DOS path: "\??\C:\x", "\??\UNC\server\share".
std::wstring NtPath(const std::wstring& path) {
  if (path.compare(0, 4, L"\\\\?\\") == 0) return L"\\??\\" + path.substr(4);
  if (path.compare(0, 2, L"\\\\") == 0) return L"\\??\\UNC\\" + path.substr(2);
  return L"\\??\\" + path;
}

// Creates the folder |path| and opens it in one step: FILE_CREATE fails on
// any name that exists (a link included), the handle returned is the new
// folder's own, held without delete sharing from its first moment, and
// |descriptor| (when given) is the folder's security from its first moment
// too: there is no time at which another process could step in between
// making, securing and opening it. (Wine keeps no security descriptors on
// files; it turns the descriptor into the Unix mode: nobody but the user.)
// ERROR_ALREADY_EXISTS in |error| when the name was taken.
zem::win::ScopedHandleOrInvalid CreateAndOpenFolder(const std::wstring& path,
                                                    SECURITY_DESCRIPTOR* descriptor,
                                                    DWORD* error) {
  NtFileRequest request;
  request.name = NtPath(path);
  // No DELETE access: a process that makes the folder its current folder
  // (the uninstaller's copy) opens it without delete sharing.
  request.access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
  request.attributes = FILE_ATTRIBUTE_NORMAL;
  request.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  request.disposition = FILE_CREATE;
  request.options = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;
  request.descriptor = descriptor;
  HANDLE handle = INVALID_HANDLE_VALUE;
  const NTSTATUS status = NtCreateFileByName(request, &handle);
  if (status < 0) {
    *error = ::RtlNtStatusToDosError(status);
    return zem::win::ScopedHandleOrInvalid();
  }
  return zem::win::ScopedHandleOrInvalid(handle);
}

}  // namespace

WorkFolder::~WorkFolder() { static_cast<void>(Remove()); }  // traces a folder it cannot remove

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::move(other.handle_)), private_(other.private_) {
  other.path_.clear();
}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
  if (this != &other) {
    static_cast<void>(Remove());
    path_ = std::move(other.path_);
    handle_ = std::move(other.handle_);
    private_ = other.private_;
    other.path_.clear();
  }
  return *this;
}

WorkFolder WorkFolder::Create(const std::wstring& parent_folder, WorkFolderAccess access) {
  WorkFolder folder;
  const bool elevated = ProcessIsElevatedOrSystem();
  const std::wstring parent = parent_folder.empty() ? DefaultWorkFolderParent() : parent_folder;
  if (parent.empty()) {
    Trace(__func__, L"no temporary folder");
    return folder;
  }
  // Below the system's temporary folder every user may make files in what
  // inherits its rights: a folder there is always private.
  const bool make_private = access == WorkFolderAccess::kPrivate ||
                            (access == WorkFolderAccess::kAuto && elevated) ||
                            (parent_folder.empty() && elevated);
  PrivateSecurity security;
  if (make_private && !security.Build()) {
    TraceLastError(__func__, L"cannot build the private security descriptor");
    return folder;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::wstring name = RandomFolderName();
    if (name.empty()) {
      Trace(__func__, L"no random name");
      return folder;
    }
    const std::wstring path = JoinPath(parent, name);
    DWORD error = 0;
    zem::win::ScopedHandleOrInvalid handle =
        CreateAndOpenFolder(path, make_private ? security.descriptor() : nullptr, &error);
    if (!handle) {
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;  // never reused
      TraceError(__func__, L"cannot create " + path, error);
      return folder;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool plain_folder = ::GetFileInformationByHandle(handle.Get(), &info) &&
                              (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                              !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!plain_folder) {
      Trace(__func__, path + L" is not a plain folder");
      handle.Reset();
      ::RemoveDirectoryW(path.c_str());  // made just now: empty, or a link
      return folder;
    }
    folder.path_ = path;
    folder.handle_ = std::move(handle);
    folder.private_ = make_private;
    Trace(__func__, (make_private ? L"private folder " : L"folder ") + path);
    return folder;
  }
  Trace(__func__, L"no new folder in " + parent);
  return folder;
}

bool WorkFolder::Remove() {
  handle_.Reset();
  if (path_.empty()) return true;
  FolderTreeRemoval removal;
  removal.folder = path_;
  static_cast<void>(DeleteFolderTree(removal));  // what counts is what is left
  const bool gone = !PathExists(path_);
  if (!gone) Trace(__func__, L"cannot remove " + path_);
  path_.clear();
  return gone;
}

void WorkFolder::Release() {
  handle_.Reset();
  path_.clear();
}

std::wstring DefaultWorkFolderParent() {
  if (!ProcessIsElevatedOrSystem()) return TempFolder();
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) {
    TraceLastError(__func__, L"no Windows folder");
    return std::wstring();
  }
  std::wstring folder(windows, length);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder + L"\\Temp";
}

bool ProcessIsElevatedOrSystem() {
  std::vector<BYTE> elevation = ProcessTokenInformation(TokenElevation);
  if (elevation.size() >= sizeof(TOKEN_ELEVATION) &&
      reinterpret_cast<TOKEN_ELEVATION*>(elevation.data())->TokenIsElevated) {
    return true;
  }
  return ProcessIsSystem();
}

bool IsWorkFolderName(const std::wstring& name) {
  const size_t prefix = wcslen(kWorkFolderPrefix);
  if (name.size() != prefix + kRandomDigits || name.compare(0, prefix, kWorkFolderPrefix) != 0) {
    return false;
  }
  for (size_t i = prefix; i < name.size(); ++i) {
    const wchar_t c = name[i];
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
  }
  return true;
}

}  // namespace zem::system
