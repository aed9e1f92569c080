// The records and links of an installation as they are at one moment, kept
// in a file so that they can be put back exactly: the uninstall entry and
// the URL-protocol tree (whole key trees), the client's MUICache value and
// the start-up value of both scopes (single values), and every link the
// product makes, in both scopes (the files' bytes). A record or link that
// was not there is written down as missing, and removed again when the
// snapshot is restored.
//
// Links are the one part users can change: the per-user link folders are
// writable by the user's own unelevated programs, and a restore runs
// elevated. So a link is read and written only through its folder opened
// one folder at a time without links (system/nt_file.h), never through a
// link in place of the file either: a link there is kept as missing when
// captured, and replaced as a link (a new file renamed over it) or left
// alone, never written through, when restored. And only the product's own
// links go back (base/snapshot_link_rules.h): at a path the product makes
// links at for the user restoring (system/shortcut.h CShortCut::LinkPaths,
// both scopes; a roll back at the start of a run, before the UI string
// table that names the links is read, takes any ".lnk" right in the
// product's link folders), bytes that are a shell link into the install
// folder the snapshot names (base/shell_link_target.h). Any other entry is traced
// ("not a link of the product: not restored") and left alone, and the rest
// still goes back. A missing program group is made again in its parent.
//
// Where the file lives: the update's work folder (run/update_journal.h
// RecordsPathOf), which only administrators can change: made inside
// Program Files (inheriting its protection) or admin-only by
// machine/update_in_place.cpp (system::PrepareInstallFolder), and checked
// again (DecideInstallFolderUse: inside Program Files or admin-only, no
// link on the way) before a later run reads the snapshot back from it.
// Every record the file holds is trusted as the installer wrote it; the
// links are checked as above all the same.
//
// File format (UTF-8 lines, every field hex-encoded UTF-8 or bytes):
//   folder PATH               the install folder the links lead into
//   tree ROOT PATH            a key tree that exists; then its keys:
//   key SUBPATH               a key of the tree ("" for the tree's own)
//   value NAME TYPE DATA      a value of the key above
//   notree ROOT PATH          a key tree that did not exist
//   single ROOT PATH NAME TYPE DATA / nosingle ROOT PATH NAME
//   file PATH DATA / nofile PATH
//   end
// ROOT is HKLM, HKCU or HKCR; keys are in the process's own registry view.
//
// Threads: any; no state. COM is not needed (links are copied as files).
#pragma once

#include <string>

namespace zem::system {

// Writes the snapshot of the installation in |install_folder| to |file|
// (durably; |file| in the update's work folder, see above). False when a
// record could not be read or the file written.
[[nodiscard]] bool CaptureInstallSnapshot(const std::wstring& install_folder, const std::wstring& file);

// Puts back what |file| (the update's work folder's snapshot) holds; false
// when it cannot be read or parsed, or when some record or link could not
// be put back (each one is traced and the others are still put back). A
// link refused as not the product's is no failure.
[[nodiscard]] bool RestoreInstallSnapshot(const std::wstring& file);

}  // namespace zem::system
