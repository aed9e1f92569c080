/*
 * Turns the facts about one file into link or copy, and into the text that explains it. Both
 * public functions ask the same CopyReason, so the described reason cannot disagree with the
 * decision. Its tests run in order and the first that applies gives the reason; null means link.
 */
#include "base/staged_file_rules.h"

namespace zem {
namespace {

// Why a file is copied; null when it may be linked.
const wchar_t* CopyReason(const StagedFileFacts& facts) {
  // Comes before the read test, so an unelevated run links even a file whose facts were not read.
  if (!facts.elevated) return nullptr;
  if (!facts.read) return L"its security could not be read";
  if (facts.owner != Trustee::kAdministration) return L"its owner is not SYSTEM or Administrators";
  if (!facts.has_dacl) return L"it has no access list: everyone may change it";
  if (facts.dacl_protected) return L"its access list is protected from inheritance";
  for (const StagedFileAce& ace : facts.aces) {
    if (ace.kind == AceKind::kDeny) continue;
    // Judged before the mask: such an entry forces a copy even with mask 0.
    if (ace.kind == AceKind::kUnknown) return L"an entry of a kind not judged";
    if ((ace.mask & kFileChangeRights) == 0) continue;
    if (ace.trustee == Trustee::kAdministration || ace.trustee == Trustee::kCreator) continue;
    return ace.inherited ? L"an entry inherited from the old folder lets others change it"
                         : L"an entry of its own lets others change it";
  }
  return nullptr;
}

}  // namespace

StagedFileUse DecideStagedFileUse(const StagedFileFacts& facts) {
  return CopyReason(facts) ? StagedFileUse::kCopy : StagedFileUse::kLink;
}

const wchar_t* DescribeStagedFileFacts(const StagedFileFacts& facts) {
  const wchar_t* reason = CopyReason(facts);
  if (reason) return reason;
  return facts.elevated ? L"only administrators can change it" : L"an unelevated run: the folder is its user's";
}

}  // namespace zem
