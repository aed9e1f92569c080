// Whether a file of an installed folder may appear in an update's staged
// copy as a hard link, decided from what its security descriptor says.
//
// A hard link is the same file under a second name: it keeps the file's
// owner and access list, whatever the folder it now lies in passes on.
// The staged copy is made in a folder only administrators can change and
// becomes the installed folder when the update is done; a file there that
// an ordinary user could write, delete or re-secure would let them put
// their code into what administrators run next. Such a file is copied
// instead: the copy is a new file and inherits the staged folder's
// security. A file is linked only when its security adds nothing to what
// the staged folder would give it:
//   - its owner is SYSTEM, Administrators or TrustedInstaller (an owner may
//     always rewrite the access list);
//   - it has an access list (none lets everyone do everything) and that
//     list is not protected from inheritance;
//   - no allow entry, explicit or inherited (inherited entries came from
//     the old folder, not the staged one), grants anyone else a right to
//     change the file or its security: write, append, extended attributes,
//     attributes, delete, the access list, the owner, or the generic and
//     maximum-allowed rights that include them. "Creator owner" entries
//     only pass rights on to what a folder holds and mean nothing on a
//     file; deny entries take nothing away from the judgement; an entry of
//     a kind not understood (object, callback, conditional) is taken to
//     grant everything.
// Facts that could not be read make a copy: a copy is always safe, a link
// only when the file is known to be the installer's. An unelevated run
// links every file: its staged folder is its user's own, as the installed
// one is, and there is nothing above the user's rights to keep.
//
// Portable (a pure function, tested natively with what Windows reports);
// system/linked_copy.cpp reads the facts from the opened file.
//
// Threads: any; no state.
#pragma once

#include <cstdint>
#include <vector>

namespace zem {

// Rights that change a file or its security (winnt.h values):
// FILE_WRITE_DATA, FILE_APPEND_DATA, FILE_WRITE_EA, FILE_DELETE_CHILD,
// FILE_WRITE_ATTRIBUTES, DELETE, WRITE_DAC, WRITE_OWNER, GENERIC_WRITE,
// GENERIC_ALL, MAXIMUM_ALLOWED.
inline constexpr uint32_t kFileChangeRights = 0x00000002 | 0x00000004 | 0x00000010 | 0x00000040 | 0x00000100 |
                                              0x00010000 | 0x00040000 | 0x00080000 | 0x40000000 | 0x10000000 |
                                              0x02000000;

// Who an owner or an entry names.
enum class Trustee {
  kAdministration,  // SYSTEM, Administrators, NT SERVICE\TrustedInstaller
  kCreator,         // CREATOR OWNER, CREATOR GROUP
  kOther,           // anyone else: Users, Authenticated Users, Everyone, a user
};

enum class AceKind {
  kAllow,    // ACCESS_ALLOWED_ACE_TYPE
  kDeny,     // ACCESS_DENIED_ACE_TYPE
  kUnknown,  // object, callback, conditional and other kinds
};

struct StagedFileAce {
  AceKind kind = AceKind::kAllow;
  Trustee trustee = Trustee::kOther;
  uint32_t mask = 0;
  bool inherited = false;  // INHERITED_ACE
};

struct StagedFileFacts {
  bool elevated = true;         // the run is elevated or SYSTEM
  bool read = false;            // owner and access list were read
  Trustee owner = Trustee::kOther;
  bool has_dacl = false;        // false: a null access list (everyone, everything)
  bool dacl_protected = false;  // SE_DACL_PROTECTED
  std::vector<StagedFileAce> aces;
};

enum class StagedFileUse {
  kLink,  // its security is the installer's own: a hard link
  kCopy,  // others can change it, or it keeps its own rights: a new file
};

[[nodiscard]] StagedFileUse DecideStagedFileUse(const StagedFileFacts& facts);

// A short English reason for the log ("an entry lets others change it").
[[nodiscard]] const wchar_t* DescribeStagedFileFacts(const StagedFileFacts& facts);

}  // namespace zem
