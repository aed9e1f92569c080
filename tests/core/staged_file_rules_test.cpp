// Which files of an installed folder an update's staged copy may link, from
// the owner and access lists Windows reports for them.
#include <gtest/gtest.h>

#include <string>

#include "base/staged_file_rules.h"

namespace zem {
namespace {

// Masks as Windows reports them.
constexpr uint32_t kFull = 0x001f01ff;         // FILE_ALL_ACCESS
// Holds no right to write, delete or change permissions, so an entry for Users with this mask
// still lets the file be linked.
constexpr uint32_t kReadExecute = 0x001200a9;  // Users in Program Files
// kReadExecute plus the rights to write, append, change attributes and delete. It has neither the
// right to change the access list nor the one to change the owner, so it shows that ordinary write
// rights are enough to force a copy.
constexpr uint32_t kModify = 0x001301bf;       // "Modify"
constexpr uint32_t kAppendOnly = 0x00000004;   // FILE_APPEND_DATA
// The right to rewrite the access list. Whoever has it can grant themselves the rest, so it counts
// as being able to change the file.
constexpr uint32_t kWriteDac = 0x00040000;
constexpr uint32_t kDeleteOnly = 0x00010000;
// A generic right that shares no bit with kFull, so a check against the file-specific bits alone
// would miss it.
constexpr uint32_t kGenericAll = 0x10000000;

using A = StagedFileAce;
constexpr Trustee kAdmin = Trustee::kAdministration;
constexpr Trustee kOther = Trustee::kOther;
constexpr Trustee kCreator = Trustee::kCreator;

// A file a Program Files installation holds: owner Administrators, entries
// inherited from the folder (SYSTEM, Administrators full, Users and the
// application packages read and execute).
StagedFileFacts Installed() {
  // The starting point the cases vary. The last value of an entry says whether it was inherited;
  // elevated and dacl_protected are left at the struct's defaults.
  StagedFileFacts facts;
  facts.read = true;
  facts.owner = kAdmin;
  facts.has_dacl = true;
  facts.aces = {A{AceKind::kAllow, kAdmin, kFull, true}, A{AceKind::kAllow, kAdmin, kFull, true},
                A{AceKind::kAllow, kOther, kReadExecute, true}, A{AceKind::kAllow, kOther, kReadExecute, true}};
  return facts;
}

// Takes the facts by value and returns the changed copy, so a case can add an entry without
// touching the facts another case uses.
StagedFileFacts With(StagedFileFacts facts, A ace) {
  facts.aces.push_back(ace);
  return facts;
}

TEST(StagedFileRules, LinksOnlyWhatNobodyButAdministratorsCanChange) {
  StagedFileFacts unread = Installed();
  unread.read = false;
  StagedFileFacts user_owned = Installed();
  user_owned.owner = kOther;  // a user's SID, or Wine's
  StagedFileFacts null_dacl = Installed();
  // Windows reads a missing access list as full access for everyone and an empty one as access for
  // nobody. Both leave aces empty, so has_dacl alone tells them apart, and the expected answers
  // are opposite: copy here, link for empty_dacl.
  null_dacl.has_dacl = false;
  null_dacl.aces.clear();
  StagedFileFacts protected_admin_only = Installed();
  // The entries stay those of Installed(), so the copy expected for this case comes from the flag
  // alone.
  protected_admin_only.dacl_protected = true;
  // A user as owner and full control for others each force a copy in the cases below. Here both
  // are present and the file is still linked, because elevated is false.
  StagedFileFacts unelevated = With(Installed(), A{AceKind::kAllow, kOther, kFull, false});
  unelevated.owner = kOther;
  unelevated.elevated = false;
  StagedFileFacts empty_dacl = Installed();
  empty_dacl.aces.clear();
  // Append, change of the access list and delete are tried one at a time, since each must be
  // enough for a copy. Who is named and the kind of entry count as much as the mask: kGenericAll
  // is harmless for kCreator but not for kOther, a deny entry grants nothing, and an entry of
  // unknown kind forces a copy even when it names administrators and only reads.
  const struct Case {
    const char* what;
    StagedFileFacts facts;
    StagedFileUse use;
  } cases[] = {
      {"as Program Files passes it on", Installed(), StagedFileUse::kLink},
      {"an empty access list: nobody but the owner", empty_dacl, StagedFileUse::kLink},
      {"an explicit entry for Administrators", With(Installed(), A{AceKind::kAllow, kAdmin, kFull, false}),
       StagedFileUse::kLink},
      {"an explicit read entry for Users", With(Installed(), A{AceKind::kAllow, kOther, kReadExecute, false}),
       StagedFileUse::kLink},
      {"a creator owner entry", With(Installed(), A{AceKind::kAllow, kCreator, kGenericAll, true}),
       StagedFileUse::kLink},
      {"a deny entry for Everyone", With(Installed(), A{AceKind::kDeny, kOther, kFull, false}), StagedFileUse::kLink},
      {"an unelevated run, a user's file", unelevated, StagedFileUse::kLink},
      {"facts not read", unread, StagedFileUse::kCopy},
      {"owned by a user", user_owned, StagedFileUse::kCopy},
      {"a null access list", null_dacl, StagedFileUse::kCopy},
      {"protected, even if admin-only", protected_admin_only, StagedFileUse::kCopy},
      {"Users given Modify explicitly", With(Installed(), A{AceKind::kAllow, kOther, kModify, false}),
       StagedFileUse::kCopy},
      {"Everyone given full control", With(Installed(), A{AceKind::kAllow, kOther, kFull, false}),
       StagedFileUse::kCopy},
      {"a user may append", With(Installed(), A{AceKind::kAllow, kOther, kAppendOnly, false}), StagedFileUse::kCopy},
      {"a user may change the access list", With(Installed(), A{AceKind::kAllow, kOther, kWriteDac, false}),
       StagedFileUse::kCopy},
      {"a user may delete it", With(Installed(), A{AceKind::kAllow, kOther, kDeleteOnly, false}),
       StagedFileUse::kCopy},
      {"GENERIC_ALL for Authenticated Users", With(Installed(), A{AceKind::kAllow, kOther, kGenericAll, false}),
       StagedFileUse::kCopy},
      {"Users' write inherited from a folder outside Program Files",
       With(Installed(), A{AceKind::kAllow, kOther, kModify, true}), StagedFileUse::kCopy},
      {"an object entry", With(Installed(), A{AceKind::kUnknown, kAdmin, kReadExecute, false}),
       StagedFileUse::kCopy},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideStagedFileUse(c.facts), c.use) << c.what;
    const std::wstring reason = DescribeStagedFileFacts(c.facts);
    // For an elevated run the reason must be this sentence exactly when the file is linked. For an
    // unelevated run the left side is true whatever the reason says, so only the link is required.
    EXPECT_EQ(reason == L"only administrators can change it" || !c.facts.elevated, c.use == StagedFileUse::kLink)
        << c.what;
  }
}

}  // namespace
}  // namespace zem
