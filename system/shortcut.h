// CShortCut: the ways a user starts the installed client: the Start-menu
// program group (client and uninstaller links), the desktop and
// quick-launch links, and the start-up entry (a value under the current
// user's Run key, not a link).
//
// Entries (current user's special folders; link file names are UI texts
// read with LoadUiString at the moment of use):
//   programs menu\Nubiset\ + UI 697 -> <folder>\ZEM.exe, icon ZEM.exe,0
//   programs menu\Nubiset\ + UI 717 -> <folder>\uninst.exe,
//                                      icon <folder>\source\icons\uninst.ico,0
//   programs menu\Nubiset\ + UI 722    (removed only; never created)
//   desktop + UI 762                -> client, icon client,0
//   application data + UI 724       -> client, icon client,0 (quick launch;
//                                      a missing folder is not created)
//   HKCU SOFTWARE\Microsoft\Windows\CurrentVersion\Run, value "ZEM" =
//     "<folder>\ZEM.exe" (quoted)
// Links carry only a target, an icon and the normal-window show state.
//
// Scope (system/link_scope.h): the folders and the Run key above are the
// current user's. For LinkScope::kAllUsers (an installer run as SYSTEM)
// the group goes to the all-users Start menu (FOLDERID_CommonPrograms),
// the desktop link to the public desktop (FOLDERID_PublicDesktop), the Run
// value under HKLM, and no quick-launch link is made or removed (there is
// no all-users quick launch; both operations are true and traced).
//
// Results: the create operations are false when their special folder (or,
// for the start-up entry, the Run key or its value) is unavailable, or when
// a link could not be written (traced). A missing quick-launch folder is
// no failure: there is none since Windows 7. The delete
// operations ignore every failure; the group folder itself always stays.
// Threads: any thread; each link operation initialises and ends COM itself.
#pragma once

#include <string>
#include <vector>

#include "system/link_scope.h"

namespace zem::system {

// Writes a shell link at |link_path| to |target_path| with the icon
// |icon_path|,0 (no icon when null) and the normal show state. False when a
// path is null or a step of the shell's link object fails.
[[nodiscard]] bool CreateShellLink(const wchar_t* link_path, const wchar_t* target_path, const wchar_t* icon_path);

class CShortCut {
 public:
  explicit CShortCut(std::wstring install_folder, LinkScope scope = LinkScope::kCurrentUser)
      : install_folder_(std::move(install_folder)), scope_(scope) {}

  [[nodiscard]] bool CreateProgramGroupShortcuts();
  [[nodiscard]] bool CreateDesktopShortcut();
  [[nodiscard]] bool CreateQuickLaunchShortcut();

  // The deleters are true when the link is gone afterwards (one that was
  // never there counts as gone).
  [[nodiscard]] static bool DeleteProgramGroupShortcuts(LinkScope scope = LinkScope::kCurrentUser);
  [[nodiscard]] static bool DeleteDesktopShortcut(LinkScope scope = LinkScope::kCurrentUser);
  [[nodiscard]] static bool DeleteQuickLaunchShortcut(LinkScope scope = LinkScope::kCurrentUser);

  // Writes the Run value for the client in |install_folder| (HKCU, or HKLM
  // for kAllUsers).
  [[nodiscard]] static bool CreateStartupShortcut(std::wstring install_folder,
                                                  LinkScope scope = LinkScope::kCurrentUser);
  // Deletes the Run value "ZEM" only.
  [[nodiscard]] static bool DeleteStartupShortcut(LinkScope scope = LinkScope::kCurrentUser);

  // The folder of the program group, ending with a backslash; empty when
  // the programs menu is unavailable.
  static std::wstring ProgramGroupFolder(LinkScope scope = LinkScope::kCurrentUser);
  // The desktop the link goes to; empty when unavailable.
  static std::wstring DesktopFolder(LinkScope scope = LinkScope::kCurrentUser);
  // Every link file an install may make or a removal delete in |scope|:
  // the group's, the desktop's and (current user only) the quick launch's;
  // those whose folder is unavailable are left out.
  static std::vector<std::wstring> LinkPaths(LinkScope scope);

 private:
  std::wstring ClientPath() const;

  std::wstring install_folder_;
  LinkScope scope_;
};

}  // namespace zem::system
