/*
 * Builds the set of this machine's protected folders from the shell's known folders and the
 * Program Files roots, and tests a folder against it. The set is rebuilt at each test. A folder
 * whose absolute path cannot be found counts as protected, so a doubtful path is refused.
 */
#include "system/protected_folders.h"

#include <windows.h>
#include <shlobj.h>

#include "base/win/scoped_com_memory.h"
#include "system/program_files.h"

namespace zem::system {
namespace {

void AddKnownFolder(REFKNOWNFOLDERID id, std::vector<std::wstring>* list) {
  win::ScopedCoMem<wchar_t> path;
  // KF_FLAG_DONT_VERIFY gives the path even when the folder is missing or cannot be reached, so it
  // is still listed. A failed lookup or an empty path adds no entry.
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, path.Receive())) && path && *path.Get()) {
    list->push_back(path.Get());
  }
}

}  // namespace

ProtectedFolderSet MachineProtectedFolders() {
  ProtectedFolderSet set;
  AddKnownFolder(FOLDERID_Windows, &set.trees);
  for (const std::wstring& root : ProgramFilesFolders()) set.folders.push_back(root);
  const KNOWNFOLDERID* const kFolders[] = {&FOLDERID_ProgramData, &FOLDERID_UserProfiles, &FOLDERID_Profile,
                                            &FOLDERID_Public,      &FOLDERID_Desktop,      &FOLDERID_PublicDesktop,
                                            &FOLDERID_Documents,   &FOLDERID_PublicDocuments, &FOLDERID_Downloads};
  for (const KNOWNFOLDERID* id : kFolders) AddKnownFolder(*id, &set.folders);
  // The profiles folder is entered a second time, here as a parent, to cover the profile roots
  // directly in it and not just the folder itself.
  AddKnownFolder(FOLDERID_UserProfiles, &set.parents_of_protected);
  return set;
}

bool IsProtectedMachineFolder(const std::wstring& folder) {
  const std::wstring absolute = AbsoluteFolderPath(folder);
  if (absolute.empty()) return true;
  return IsProtectedFolder(absolute, MachineProtectedFolders());
}

}  // namespace zem::system
