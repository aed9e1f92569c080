// The records and links of an installation as they are at one moment, kept
// in a file so that they can be put back exactly: the uninstall entry and
// the URL-protocol tree (whole key trees), the client's MUICache value and
// the start-up value of both scopes (single values), and every link the
// product makes, in both scopes (the files' bytes). A record or link that
// was not there is written down as missing, and removed again when the
// snapshot is restored.
//
// File format (UTF-8 lines, every field hex-encoded UTF-8 or bytes):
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
// (durably). False when a record could not be read or the file written.
[[nodiscard]] bool CaptureInstallSnapshot(const std::wstring& install_folder, const std::wstring& file);

// Puts back what |file| holds; false when it cannot be read or parsed, or
// when some record or link could not be put back (each one is traced and
// the others are still put back).
[[nodiscard]] bool RestoreInstallSnapshot(const std::wstring& file);

}  // namespace zem::system
