/*
 * Turns facts already gathered about a folder into one verdict, the first matching rule winning,
 * and gives each verdict its refusal flag and log text. Nothing here touches the disk, so the
 * facts must be filled in beforehand.
 */
#include "base/install_folder_trust.h"

namespace zem {

InstallFolderUse DecideInstallFolderUse(const InstallFolderFacts& facts) {
  // Comes before the existence test, so a missing folder behind a link is refused, not created.
  if (facts.link_on_path) return InstallFolderUse::kRefuseLink;
  if (!facts.exists) return InstallFolderUse::kCreate;
  if (!facts.is_folder) return InstallFolderUse::kRefuseNotFolder;
  // Tested before |empty|, so a folder that passes may hold files.
  if (facts.inside_program_files || (facts.admin_only && facts.parents_keep_names)) return InstallFolderUse::kUseAsIs;
  return facts.empty ? InstallFolderUse::kTakeOverEmpty : InstallFolderUse::kRefuseNotEmpty;
}

bool IsRefusal(InstallFolderUse use) {
  return use == InstallFolderUse::kRefuseLink || use == InstallFolderUse::kRefuseNotFolder ||
         use == InstallFolderUse::kRefuseNotEmpty;
}

const wchar_t* DescribeInstallFolderUse(InstallFolderUse use) {
  switch (use) {
    case InstallFolderUse::kCreate: return L"missing: created";
    case InstallFolderUse::kUseAsIs: return L"exists and only administrators can change it: used as it is";
    case InstallFolderUse::kTakeOverEmpty: return L"exists and is empty: made writable by administrators only";
    case InstallFolderUse::kRefuseLink: return L"is a link or lies behind one: refused";
    case InstallFolderUse::kRefuseNotFolder: return L"is a file, not a folder: refused";
    case InstallFolderUse::kRefuseNotEmpty: return L"exists, holds files others may have put there: refused";
  }
  return L"?";
}

}  // namespace zem
