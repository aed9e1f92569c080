// NtCreateFile by NT name, for the folder code that must hold what it opens
// from its first moment: the folder walk opens each entry relative to the
// handle of the folder it was listed in (system/folder_tree.h), and the
// work folder is made and opened in one step, with its security in place
// (system/work_folder.h).
//
// Threads: any; no state.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string>

namespace zem::system {

struct NtFileRequest {
  HANDLE parent = nullptr;  // the open folder |name| is relative to; null: |name| is absolute
  std::wstring name;        // relative to |parent|, or an absolute NT name ("\??\C:\x")
  ACCESS_MASK access = 0;
  ULONG attributes = 0;     // FILE_ATTRIBUTE_* of an object the call makes
  ULONG share = 0;
  ULONG disposition = FILE_OPEN;
  ULONG options = 0;        // FILE_* create options
  SECURITY_DESCRIPTOR* descriptor = nullptr;  // security of an object the call makes
};

// NtCreateFile with |request| (the name matched case-insensitively). On
// success |*handle| is the handle opened; on failure |*handle| is left as it
// was. Returns NtCreateFile's status (negative on failure).
[[nodiscard]] NTSTATUS NtCreateFileByName(const NtFileRequest& request, HANDLE* handle);

}  // namespace zem::system
