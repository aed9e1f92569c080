/*
 * Judges whether an install folder may be used and, where it may, gets it ready.
 * ReadInstallFolderFacts collects what the disk shows, DecideInstallFolderUse turns those facts
 * into a verdict, and the other two functions act on it: one accepts only kUseAsIs, the other
 * refuses, reuses, takes over or creates. The facts are a snapshot, so the take-over and
 * admin-only creation steps report back what they met, and a folder that changed meanwhile is
 * refused.
 */
#include "system/install_folder.h"

#include <windows.h>

#include "base/file_system.h"
#include "base/protected_folders.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/folder_security.h"
#include "system/program_files.h"

namespace zem::system {

InstallFolderFacts ReadInstallFolderFacts(const std::wstring& folder) {
  InstallFolderFacts facts;
  const std::wstring path = NormalizeFolderPath(folder);
  facts.inside_program_files = IsInsideProgramFiles(path);
  // Each folder on the path, from the drive root down to |path|, until
  // one is missing (the rest is missing too).
  for (size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
    // For C:\Apps\Zem the parts are C:, C:\Apps and, once no backslash is left (npos), the whole
    // path; only that last part sets exists and is_folder.
    const std::wstring part = path.substr(0, end);
    if (!IsDriveRoot(part)) {
      const DWORD attributes = ::GetFileAttributesW(part.c_str());
      // A link already seen higher up stays recorded, even when the folder itself is missing.
      if (attributes == INVALID_FILE_ATTRIBUTES) break;
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) facts.link_on_path = true;
      if (end == std::wstring::npos) {
        facts.exists = true;
        facts.is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      }
    }
    if (end == std::wstring::npos) break;
  }
  // Asked only of a real folder reached without links, so that the answers are about the folder at
  // this very path.
  if (facts.exists && facts.is_folder && !facts.link_on_path) {
    facts.empty = IsEmptyFolder(path);
    facts.admin_only = IsAdminOnlyPath(path);
  }
  if (facts.admin_only && !facts.inside_program_files) {
    // Every folder above it, up to its drive's root, keeps its names.
    facts.parents_keep_names = true;
    // Goes upward, for C:\Apps\Zem through C:\Apps and then C:\, and ends at the first folder that
    // fails. The test for 0 matters: end - 1 would wrap to npos and start the search again from
    // the end of the path.
    for (size_t end = path.rfind(L'\\'); end != std::wstring::npos && facts.parents_keep_names;
         end = end == 0 ? std::wstring::npos : path.rfind(L'\\', end - 1)) {
      std::wstring part = path.substr(0, end);
      // A bare C: means the current folder on that drive, not its root, so the backslash is put
      // back before the check.
      if (part.size() == 2 && part[1] == L':') part += L'\\';
      if (!IsNameKeepingPath(part)) {
        win::Trace("ReadInstallFolderFacts", part + L": others may rename or replace what is in it");
        facts.parents_keep_names = false;
      }
      // Comes after the check, so the drive root is tested too.
      if (IsDriveRoot(part)) break;
    }
  }
  return facts;
}

bool IsTrustedCodeFolder(const std::wstring& folder) {
  if (folder.empty()) return false;
  const InstallFolderUse use = DecideInstallFolderUse(ReadInstallFolderFacts(folder));
  if (use == InstallFolderUse::kUseAsIs) return true;
  win::Trace(__func__, folder + L": " + DescribeInstallFolderUse(use) +
                           L" (an elevated run loads, starts and registers nothing from there)");
  return false;
}

InstallFolderPrep PrepareInstallFolder(const std::wstring& folder, bool create_in_program_files,
                                       std::vector<std::wstring>* created) {
  const char* kFn = "PrepareInstallFolder";
  if (folder.empty()) return InstallFolderPrep::kFailed;
  const InstallFolderFacts facts = ReadInstallFolderFacts(folder);
  const InstallFolderUse use = DecideInstallFolderUse(facts);
  win::Trace(kFn, folder + L": " + DescribeInstallFolderUse(use));
  switch (use) {
    case InstallFolderUse::kRefuseLink:
    case InstallFolderUse::kRefuseNotFolder:
    case InstallFolderUse::kRefuseNotEmpty:
      return InstallFolderPrep::kRefused;
    case InstallFolderUse::kUseAsIs:
      return InstallFolderPrep::kExisting;
    case InstallFolderUse::kTakeOverEmpty:
      // The folder was empty when the facts were read, but may have been filled or replaced by a
      // link since; both count as a refusal, not a failure.
      switch (TakeOverEmptyFolder(folder)) {
        case FolderTakeOver::kSecured: return InstallFolderPrep::kTakenOver;
        case FolderTakeOver::kNotEmpty:
          win::Trace(kFn, folder + L": something was put in it meanwhile: refused");
          return InstallFolderPrep::kRefused;
        case FolderTakeOver::kLink:
          win::Trace(kFn, folder + L": it became a link meanwhile: refused");
          return InstallFolderPrep::kRefused;
        case FolderTakeOver::kFailed: return InstallFolderPrep::kFailed;
      }
      return InstallFolderPrep::kFailed;
    case InstallFolderUse::kCreate:
      break;
  }
  if (facts.inside_program_files) {
    // Nothing is made on disk here; the result tells the caller that the folder is still missing.
    if (!create_in_program_files) return InstallFolderPrep::kLeftToExtraction;
    bool made = CreateFolderTree(folder, created);
    win::Trace(kFn, folder + (made ? L": created inside Program Files" : L": cannot be created"));
    return made ? InstallFolderPrep::kPlainCreated : InstallFolderPrep::kFailed;
  }
  // Unlike the take-over above, a folder found here is refused even if it is empty, because the
  // verdict was for a missing one.
  switch (CreateAdminOnlyFolder(folder, created)) {
    case FolderCreation::kCreated:
      win::Trace(kFn, folder + L": created outside Program Files, writable by administrators only");
      return InstallFolderPrep::kSecuredCreated;
    case FolderCreation::kExisted:
      // Made by someone else since it was found missing.
      win::Trace(kFn, folder + L": appeared meanwhile: refused");
      return InstallFolderPrep::kRefused;
    case FolderCreation::kFailed:
      break;
  }
  win::Trace(kFn, folder + L": cannot be created");
  return InstallFolderPrep::kFailed;
}

}  // namespace zem::system
