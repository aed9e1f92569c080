// Folders only administrators can change: the access list that Program
// Files has (Administrators and SYSTEM full control, Users read and
// execute, protected from the parent's entries, inherited by everything
// created inside), for install folders the installer creates elsewhere,
// and the test whether a folder is still that way.
//
// A folder on a drive root inherits the root's entries, which on Windows
// let every authenticated user change what is inside; the next elevated
// update or removal would then run what a user put there (uninst.exe, the
// COM DLLs, the runtime package).
//
// Threads: any; no state.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zem::system {

// The security of a folder the installer creates outside Program Files:
// owner Administrators, protected DACL
//   SYSTEM full, Administrators full, Users read & execute (0x1200a9),
// each inherited by files and sub-folders.
inline constexpr wchar_t kAdminOnlyFolderSddl[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// The same without the owner, for a process that may not name
// Administrators as owner (not elevated): the owner is then its user.
inline constexpr wchar_t kAdminOnlyFolderDaclSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

enum class FolderCreation {
  kCreated,  // created (with missing parents), each with the admin-only security
  kExisted,  // was there already; its security is left as it is
  kFailed,   // could not be created
};

// Creates |folder| and every missing folder above it with the admin-only
// security (kAdminOnlyFolderSddl, or kAdminOnlyFolderDaclSddl when the
// owner cannot be set). An existing folder is not touched. Each folder made
// is added to |created| (when given), the outermost first.
[[nodiscard]] FolderCreation CreateAdminOnlyFolder(const std::wstring& folder,
                                                   std::vector<std::wstring>* created = nullptr);

enum class FolderTakeOver {
  kSecured,   // was empty; now a new folder with the admin-only security
  kNotEmpty,  // something is in it, or somebody made it again in between
  kLink,      // it is a reparse point
  kFailed,    // could not be opened, deleted or made again
};

// Replaces the existing, empty folder |folder| with a new one made with the
// admin-only security (CreateAdminOnlyFolder), so that its owner and every
// entry are the installer's whatever the old folder's creator set. The old
// folder is judged and deleted through one handle opened on the folder
// itself (never through a link, and not shareable for deletion); the
// system deletes it only when it is empty. Failures carry their Win32 code
// to the trace.
[[nodiscard]] FolderTakeOver TakeOverEmptyFolder(const std::wstring& folder);

// Whether |sd| lets nobody but SYSTEM, Administrators and TrustedInstaller
// change the object or what is created in it: its owner is one of them,
// it has a DACL, and no allow entry (inherit-only ones included; "creator
// owner" and "creator group" entries excepted, which only pass on rights
// to those who could create) grants any other SID a right to write, append,
// delete, change attributes, the DACL or the owner.
[[nodiscard]] bool IsAdminOnlySecurity(PSECURITY_DESCRIPTOR sd);

// IsAdminOnlySecurity on the owner and DACL of the file or folder |path|;
// false when they cannot be read.
[[nodiscard]] bool IsAdminOnlyPath(const std::wstring& path);

// Whether |sd|, a folder's, keeps the names in it where they are: nobody
// but SYSTEM, Administrators and TrustedInstaller owns the folder or has
// an allow entry that applies to the folder itself (inherit-only entries
// do not) granting delete, delete-child, the DACL, the owner, or generic
// all. Others may still add names (a drive root lets every user make
// folders), but nobody else can rename, delete or replace the folder or
// what an administrator put in it. A folder an elevated run acts in must
// have only such folders above it: otherwise a user renames one of them
// and puts a link or a folder of theirs under the old name.
[[nodiscard]] bool IsNameKeepingSecurity(PSECURITY_DESCRIPTOR sd);

// IsNameKeepingSecurity on the owner and DACL of the folder |path|; false
// when they cannot be read.
[[nodiscard]] bool IsNameKeepingPath(const std::wstring& path);

}  // namespace zem::system
