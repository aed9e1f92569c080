// Whether an elevated installer may install into a folder, decided from
// what was found on the disk.
//
// The install folder gets the product's programs, the DLLs that regsvr32
// loads and the runtime package that msiexec runs, all as an
// administrator, and the Run value and the uninstall entry point into it.
// A folder an ordinary user could have prepared (made beforehand with a
// file in it, or a junction to a folder of theirs) would have that user's
// code run elevated, or at every user's logon. So:
//   - a link (junction, symbolic link, any reparse point) as the folder or
//     anywhere above it is refused, inside Program Files too;
//   - something that is not a folder is refused;
//   - a missing folder is made: inside Program Files it inherits Program
//     Files' protection, elsewhere it gets the admin-only security;
//   - an existing folder inside Program Files is used (only administrators
//     can make one there);
//   - an existing folder elsewhere is used as it is when only
//     administrators can change it (a folder this installer made earlier)
//     and every folder above it keeps its names (nobody else can rename
//     one and put a folder or a link of theirs in its place); when it is
//     empty it is taken over (admin-only security, owner Administrators);
//     when it holds anything it is refused.
//
// An existing folder used as it is (kUseAsIs) is also the only kind an
// elevated run loads, starts or registers code from when it acts on an
// installation already there: its uninstaller, regsvr32 on its DLLs, an
// update in place (system/install_folder.h IsTrustedCodeFolder).
//
// Threads: any; no state.
#pragma once

namespace zem {

struct InstallFolderFacts {
  bool link_on_path = false;          // the folder, or a folder above it, is a reparse point
  bool exists = false;                // something of that name is there
  bool is_folder = false;             // ... and it is a folder
  bool empty = false;                 // ... holding nothing
  bool inside_program_files = false;  // under a Program Files root of the machine
  bool admin_only = false;            // only SYSTEM and administrators may change it (owner included)
  bool parents_keep_names = false;    // nobody else may rename or replace any folder above it
};

enum class InstallFolderUse {
  kCreate,            // missing: made (inheriting in Program Files, admin-only elsewhere)
  kUseAsIs,           // existing, and nobody but administrators can have put anything there
  kTakeOverEmpty,     // existing and empty: gets the admin-only security first
  kRefuseLink,        // a reparse point on the path
  kRefuseNotFolder,   // a file of that name
  kRefuseNotEmpty,    // holds what others may have put there
};

[[nodiscard]] InstallFolderUse DecideInstallFolderUse(const InstallFolderFacts& facts);

// True for the three refusals.
[[nodiscard]] bool IsRefusal(InstallFolderUse use);

// A short English reason for the log ("holds files others may have put there").
[[nodiscard]] const wchar_t* DescribeInstallFolderUse(InstallFolderUse use);

// What preparing an install folder did (system/install_folder.h).
enum class InstallFolderPrep {
  kLeftToExtraction,  // inside Program Files and missing: the extraction creates it
  kPlainCreated,      // inside Program Files, created (create_in_program_files)
  kSecuredCreated,    // outside Program Files, created with the admin-only security
  kTakenOver,         // outside Program Files, existed empty, now admin-only
  kExisting,          // already there, and only administrators can change it (or inside Program Files)
  kRefused,           // a link on the path, a file, or a folder others may have filled
  kFailed,            // could not be created or secured
};

// The folder can be installed into.
[[nodiscard]] inline bool IsUsable(InstallFolderPrep prep) {
  return prep != InstallFolderPrep::kRefused && prep != InstallFolderPrep::kFailed;
}

}  // namespace zem
