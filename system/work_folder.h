// A working folder of the run's own below a temporary folder: where the
// setup module is unpacked, where the uninstaller's temporary copy runs
// from, and where decode files go. An elevated (or SYSTEM) run uses the
// system's temporary folder, an unelevated one the user's
// (DefaultWorkFolderParent).
//
// The temporary folder is shared: the system's is every user's, and a
// process of the same user can write the user's own one. So a fixed name
// there could be made first, held open, or swapped between a write and its
// use. A WorkFolder is therefore
//   - new: "<temp>\zemsetup-<16 random hex digits>", made with create-new
//     semantics; a name that exists already (a link included) is never
//     used, another is drawn;
//   - made and opened in one step (NtCreateFile, FILE_CREATE), so the
//     handle is the new folder's own and it is never a reparse point; the
//     handle is held, without delete sharing, for as long as the owner
//     lives: the folder cannot be renamed or replaced meanwhile;
//   - private when the process is elevated or runs as SYSTEM: made with a
//     protected DACL (nothing inherited from the temporary folder) that
//     grants full control to SYSTEM and Administrators only, owned by
//     Administrators (SYSTEM when running as SYSTEM), in that same step, so
//     before anything can be written into it. Unelevated, it inherits the
//     temporary folder's rights (the user's own folder). (Wine keeps no
//     security descriptors on files: there it becomes a folder of Unix
//     mode 0700.)
//
// The owner removes the folder with everything in it when it is destroyed,
// unless Release says otherwise (the uninstaller hands the folder of its
// copy over to that copy).
//
// Threads: any; one owner.
#pragma once

#include <windows.h>

#include <string>

#include "base/win/scoped_resource.h"

namespace zem::system {

inline constexpr wchar_t kWorkFolderPrefix[] = L"zemsetup-";

enum class WorkFolderAccess {
  kAuto,       // private when elevated or SYSTEM, else inherited
  kPrivate,    // always the protected DACL
  kInherited,  // always the parent's rights
};

class WorkFolder {
 public:
  WorkFolder() = default;
  ~WorkFolder();
  WorkFolder(WorkFolder&& other) noexcept;
  WorkFolder& operator=(WorkFolder&& other) noexcept;
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // Makes a new folder below |parent| (DefaultWorkFolderParent when empty;
  // there, when elevated, always private whatever |access| says).
  // Invalid when |parent| is empty or unusable, or no new folder could be
  // made and checked within a few names.
  static WorkFolder Create(const std::wstring& parent = L"",
                           WorkFolderAccess access = WorkFolderAccess::kAuto);

  [[nodiscard]] bool IsValid() const { return handle_.IsValid(); }
  explicit operator bool() const { return IsValid(); }
  // Without a trailing backslash.
  const std::wstring& path() const { return path_; }
  std::wstring Join(const std::wstring& name) const { return path_ + L"\\" + name; }
  // The open folder (no delete sharing); lent, e.g. to be duplicated into
  // a child process that must keep the folder in place.
  HANDLE handle() const { return handle_.Get(); }
  [[nodiscard]] bool is_private() const { return private_; }

  // Closes the handle and deletes the folder with everything in it (links
  // inside are removed as links, never followed). True when the folder is
  // gone afterwards (or there was none).
  [[nodiscard]] bool Remove();
  // Closes the handle and forgets the folder without deleting it.
  void Release();

 private:
  std::wstring path_;
  zem::win::ScopedHandleOrInvalid handle_;
  bool private_ = false;
};

// The folder a work folder is made in when the caller names none. For a
// process that is elevated or SYSTEM: the system's temporary folder,
// "<Windows>\Temp", found from the Windows folder and never from the
// environment (TMP and TEMP are the user's to set, and the user's own
// temporary folder lies in their profile, where a junction on the way
// could be retargeted after the folder is made, and the setup module then
// loaded from a folder of the user's). Only administrators can change the
// Windows folder or its Temp folder itself; others may make folders in it
// but not take ours. Otherwise the user's temporary folder. Empty when the
// folder cannot be found (an elevated process never falls back to the
// user's).
[[nodiscard]] std::wstring DefaultWorkFolderParent();

// True when the process token is elevated or is SYSTEM's.
[[nodiscard]] bool ProcessIsElevatedOrSystem();

// True when |name| (a file name, no folder) looks like a work folder's.
[[nodiscard]] bool IsWorkFolderName(const std::wstring& name);

}  // namespace zem::system
