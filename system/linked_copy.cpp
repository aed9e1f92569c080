/*
 * Reproduces a folder tree in a new folder, hard-linking a file where its security allows it and
 * copying its bytes otherwise. CopyFolderAsLinks opens the source and makes the target; CopyLevel
 * then lists a level, recurses into its folders and gives its files to StageFile, which asks the
 * judge and calls LinkInto or CopyInto. Entries are opened by name relative to an open folder
 * handle and compared with their listing before use. The first entry that fails ends the walk and
 * leaves what was made so far in place. The counts gather in one LinkedCopyResult, reached through
 * Walk.
 */
#include "system/linked_copy.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/path_compare.h"
#include "base/protected_folders.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/nt_file.h"
#include "system/work_folder.h"

namespace zem::system {
namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// An entry is opened as itself: a link is not followed where the system
// honours FILE_OPEN_REPARSE_POINT (and checked on the handle where it
// does not).
constexpr ULONG kOpenAsItself = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;
// Listing and passing through only: nothing is ever created in a source folder, so no right to add
// to it is asked for.
constexpr ACCESS_MASK kSourceFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kTargetFolderAccess = FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE |
                                            FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Reading the data and the security, and FILE_WRITE_ATTRIBUTES, which
// CreateHardLinkW asks for on the file it links.
constexpr ACCESS_MASK kSourceFileAccess = FILE_READ_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
// Kept apart from the reading rights so that StageFile can ask again without it when this process
// may read a file but not link it.
constexpr ACCESS_MASK kLinkAccess = FILE_WRITE_ATTRIBUTES;
// Attributes a copy takes over from its file.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kCopyChunk = 1 << 20;

// NT SERVICE\TrustedInstaller, the owner of the system's own files.
constexpr wchar_t kTrustedInstallerSid[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// Brings a skip entry into the form CopyLevel builds its relative paths in: "/a/b" becomes "a\b".
std::wstring Canonical(std::wstring relative) {
  std::replace(relative.begin(), relative.end(), L'/', L'\\');
  while (!relative.empty() && relative.front() == L'\\') relative.erase(0, 1);
  return relative;
}

// Compares whole relative paths, so "a.txt" leaves out that file at the top and not "sub\a.txt".
// CopyLevel asks this for files alone; an entry that names a folder matches nothing.
bool Skipped(const std::vector<std::wstring>& skip, const std::wstring& relative) {
  return std::any_of(skip.begin(), skip.end(), [&](const std::wstring& s) { return PathsEqual(s, relative); });
}

// Sorts an account into the groups the decision works with. SYSTEM, Administrators and
// TrustedInstaller count as administration; a missing or invalid SID, or a failed conversion, ends
// as kOther, the same as an ordinary account.
Trustee TrusteeOf(PSID sid) {
  if (!sid || !::IsValidSid(sid)) return Trustee::kOther;
  if (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) {
    return Trustee::kAdministration;
  }
  // These two are placeholders that Windows replaces with the actual creator when an entry is
  // inherited, so they name no account and get a value of their own.
  if (::IsWellKnownSid(sid, WinCreatorOwnerSid) || ::IsWellKnownSid(sid, WinCreatorGroupSid)) {
    return Trustee::kCreator;
  }
  PSID installer = nullptr;
  if (!::ConvertStringSidToSidW(kTrustedInstallerSid, &installer)) return Trustee::kOther;
  win::ScopedLocalMemory owned(installer);
  return ::EqualSid(sid, installer) ? Trustee::kAdministration : Trustee::kOther;
}

// One entry as the listing of its folder showed it.
struct Listed {
  std::wstring name;
  DWORD attributes = 0;
  // Zero means that the listing gave no ID; IsTheListedObject then leaves out that comparison.
  LONGLONG file_id = 0;
};

// The entries of the open folder |folder|, "." and ".." left out. False
// when it cannot be listed (the Win32 code is the thread's last error).
bool ListFolder(HANDLE folder, std::vector<Listed>* entries) {
  // The entries hold 64-bit fields and are read in place, hence the alignment.
  alignas(8) BYTE buffer[16384];
  // The restart class makes the first call begin at the first entry, even on a handle that was
  // listed before; the plain class then continues from there.
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(folder, kind, buffer, sizeof(buffer))) {
      // Running out of entries is the normal end of the listing and the only way to succeed; any
      // other error means an incomplete list.
      return ::GetLastError() == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    for (const BYTE* at = buffer;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      // The name in an entry has no terminating null, and its length is in bytes.
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        entries->push_back(Listed{std::move(name), entry->FileAttributes, entry->FileId.QuadPart});
      }
      if (entry->NextEntryOffset == 0) break;
      // The offset counts from the current entry, not from the start of the buffer; 0 marked the
      // last one above.
      at += entry->NextEntryOffset;
    }
  }
}

// NtCreateFile of |name| relative to the open folder |parent|. On failure
// the handle is empty and |*error| holds the Win32 code.
win::ScopedHandle OpenIn(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                         ULONG options, DWORD* error) {
  NtFileRequest request;
  request.parent = parent;
  request.name = name;
  request.access = access;
  request.attributes = FILE_ATTRIBUTE_NORMAL;
  request.share = share;
  request.disposition = disposition;
  request.options = options;
  HANDLE handle = nullptr;
  const NTSTATUS status = NtCreateFileByName(request, &handle);
  *error = status < 0 ? ::RtlNtStatusToDosError(status) : ERROR_SUCCESS;
  return win::ScopedHandle(status < 0 ? nullptr : handle);
}

// Whether the open object is the one the listing showed: no link, a folder
// exactly when |folder|, and the same file ID where the listing has one.
// (Where the system opens a link's target instead of the link, Wine, a
// link swapped in after the listing shows up as another object.)
bool IsTheListedObject(HANDLE handle, const Listed& listed, bool folder, BY_HANDLE_FILE_INFORMATION* info) {
  if (!::GetFileInformationByHandle(handle, info)) return false;
  if (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  if (((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return false;
  // The ID arrives in two halves: high 1 and low 5 make 4,294,967,301.
  const ULONGLONG id = (static_cast<ULONGLONG>(info->nFileIndexHigh) << 32) | info->nFileIndexLow;
  return listed.file_id == 0 || static_cast<ULONGLONG>(listed.file_id) == id;
}

// Makes |name| in the open folder |folder| a hard link to the open file
// |file|. ERROR_SUCCESS or the Win32 code.
DWORD LinkInto(HANDLE file, HANDLE folder, const std::wstring& name) {
  const size_t name_bytes = name.size() * sizeof(wchar_t);
  // A very short name would make the buffer smaller than the structure itself: on 64-bit Windows
  // "a" needs 20 + 2 = 22 bytes while the structure has 24, so the larger of the two is taken.
  std::vector<BYTE> buffer(std::max(sizeof(FILE_LINK_INFORMATION), offsetof(FILE_LINK_INFORMATION, FileName) + name_bytes));
  auto* info = reinterpret_cast<FILE_LINK_INFORMATION*>(buffer.data());
  // A name that is already taken makes the call fail instead of replacing the entry.
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<ULONG>(name_bytes);
  std::memcpy(info->FileName, name.data(), name_bytes);
  IO_STATUS_BLOCK io = {};
  const NTSTATUS status = ::NtSetInformationFile(file, &io, info, static_cast<ULONG>(buffer.size()),
                                                 static_cast<FILE_INFORMATION_CLASS>(11));  // FileLinkInformation
  return status < 0 ? ::RtlNtStatusToDosError(status) : ERROR_SUCCESS;
}

// Copies the open file |file| to a new file |name| in the open folder
// |folder|, which it inherits its security from; its times and attributes
// as |info| gives them. A copy cut short is deleted again. ERROR_SUCCESS
// or the Win32 code.
DWORD CopyInto(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info, HANDLE folder, const std::wstring& name) {
  DWORD error = ERROR_SUCCESS;
  // Nothing is shared while the copy is incomplete, and FILE_CREATE refuses an existing name.
  // DELETE is asked for so that a failed copy can be removed through this same handle.
  win::ScopedHandle copy = OpenIn(folder, name, FILE_GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                                  FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY | FILE_SYNCHRONOUS_IO_NONALERT, &error);
  if (!copy) return error;
  std::vector<BYTE> chunk(kCopyChunk);
  LARGE_INTEGER start = {};
  // The judge was given this same handle before, so the position is set back to the start and not
  // assumed to be there.
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) error = ::GetLastError();
  for (DWORD read = 0; error == ERROR_SUCCESS;) {
    if (!::ReadFile(file, chunk.data(), kCopyChunk, &read, nullptr)) {
      error = ::GetLastError();
      break;
    }
    // A successful read of 0 bytes is the end of the file.
    if (read == 0) break;
    DWORD written = 0;
    if (!::WriteFile(copy.Get(), chunk.data(), read, &written, nullptr) || written != read) {
      // A short write can come without an error code; it gets one here, so that the loop ends and
      // the caller does not take the copy for complete.
      error = written != read && ::GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : ::GetLastError();
    }
  }
  if (error == ERROR_SUCCESS) {
    // Done after the last write, because writing would change the write time again. The access and
    // change times stay 0, which tells the file system to leave them alone.
    FILE_BASIC_INFO basic = {};
    basic.CreationTime.LowPart = info.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(info.ftCreationTime.dwHighDateTime);
    basic.LastWriteTime.LowPart = info.ftLastWriteTime.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(info.ftLastWriteTime.dwHighDateTime);
    // An attribute value of 0 would mean "leave unchanged", so a file with none of the copied
    // attributes gets NORMAL. A read-only compressed file passes on read-only and not the
    // compression.
    basic.FileAttributes = (info.dwFileAttributes & kCopiedAttributes) ? info.dwFileAttributes & kCopiedAttributes
                                                                        : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(copy.Get(), FileBasicInfo, &basic, sizeof(basic))) error = ::GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    // The file goes away when |copy| closes at the end of this function.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    static_cast<void>(::SetFileInformationByHandle(copy.Get(), FileDispositionInfo, &disposition, sizeof(disposition)));
  }
  return error;
}

// What stays the same at every depth of the walk. It holds references, so the skip list and the
// judge must outlive it, and the counts are written through |result| although the Walk itself is
// passed as const.
struct Walk {
  const std::vector<std::wstring>& skip;
  const StagedFileJudge& judge;
  LinkedCopyResult* result;
};

// One file |listed| of the open folder |from| (at |path|), into the open
// folder |to|.
bool StageFile(HANDLE from, HANDLE to, const Listed& listed, const std::wstring& path, const std::wstring& relative,
              const Walk& walk) {
  // The first open asks for the right to link as well. Only a refusal of access leads to the
  // second try without it; any other error, such as a file that is gone, fails at once.
  DWORD error = ERROR_SUCCESS;
  constexpr ULONG kFileOptions = kOpenAsItself | FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY;
  win::ScopedHandle file = OpenIn(from, listed.name, kSourceFileAccess | kLinkAccess, kShareAll, FILE_OPEN,
                                  kFileOptions, &error);
  bool linkable = true;
  if (!file && error == ERROR_ACCESS_DENIED) {
    // Readable but not to be linked by this process: copied.
    linkable = false;
    file = OpenIn(from, listed.name, kSourceFileAccess, kShareAll, FILE_OPEN, kFileOptions, &error);
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!file) {
    win::TraceError(__func__, path + L": cannot be opened", error);
    return false;
  }
  // Comes before the judge and before any byte is read, so that neither works on an object swapped
  // in after the listing.
  if (!IsTheListedObject(file.Get(), listed, false, &info)) {
    win::Trace(__func__, path + L": changed since it was listed");
    return false;
  }
  // The judge gets the open handle, not a path, so its answer is about the very object that is
  // linked or copied below.
  const bool secure = walk.judge(file.Get(), relative) == StagedFileUse::kLink;
  if (!secure) {
    win::Trace(__func__, path + L": others may change it, or it keeps rights of its own: copied");
  } else if (linkable) {
    // A hard link shares the file's security with the original, which is why only files judged
    // kLink get here. If linking fails for whatever reason, for example because the target is on
    // another volume, the bytes are copied instead.
    error = LinkInto(file.Get(), to, listed.name);
    if (error == ERROR_SUCCESS) {
      ++walk.result->linked;
      return true;
    }
    win::TraceError(__func__, path + L": not linked, copied", error);
  }
  error = CopyInto(file.Get(), info, to, listed.name);
  if (error != ERROR_SUCCESS) {
    win::TraceError(__func__, path + L": neither linked nor copied", error);
    return false;
  }
  // |secured| counts a part of |copied|: three files linked, one copied after a failed link and
  // one copied for its security give linked 3, copied 2, secured 1.
  ++walk.result->copied;
  if (!secure) ++walk.result->secured;
  return true;
}

// What the open folder |from| (at |path|) holds, into the open, new folder
// |to|.
bool CopyLevel(HANDLE from, HANDLE to, const std::wstring& path, const std::wstring& relative, const Walk& walk) {
  // The whole level is listed before the first entry is opened, so the comparison with the listing
  // also covers changes made while earlier entries were being staged.
  std::vector<Listed> entries;
  if (!ListFolder(from, &entries)) {
    win::TraceLastError(__func__, path + L": cannot be listed");
    return false;
  }
  for (const Listed& entry : entries) {
    const std::wstring source = path + L"\\" + entry.name;
    // Grows without a leading backslash, "bin" and then "bin\x.dll", to match the skip list and to
    // name the file for the judge.
    const std::wstring sub = relative.empty() ? entry.name : relative + L"\\" + entry.name;
    // Tested first because a link to a folder carries the directory flag too. A link counts as
    // left out, not as a failure.
    if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      win::Trace(__func__, source + L": a link, left out");
      ++walk.result->skipped;
      continue;
    }
    if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      if (Skipped(walk.skip, sub)) {
        ++walk.result->skipped;
        continue;
      }
      if (!StageFile(from, to, entry, source, sub, walk)) return false;
      continue;
    }
    DWORD error = ERROR_SUCCESS;
    win::ScopedHandle folder =
        OpenIn(from, entry.name, kSourceFolderAccess, kShareAll, FILE_OPEN, kOpenAsItself | FILE_DIRECTORY_FILE, &error);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!folder) {
      win::TraceError(__func__, source + L": cannot be opened", error);
      return false;
    }
    if (!IsTheListedObject(folder.Get(), entry, true, &info)) {
      // Swapped for a link or another folder since it was listed: never
      // entered.
      win::Trace(__func__, source + L": changed since it was listed");
      return false;
    }
    // The folder has to be new, and as deleting is not shared, others cannot remove or rename it
    // while it is being filled.
    win::ScopedHandle made = OpenIn(to, entry.name, kTargetFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    FILE_CREATE, FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, &error);
    if (!made) {
      win::TraceError(__func__, source + L": its copy cannot be made", error);
      return false;
    }
    if (!CopyLevel(folder.Get(), made.Get(), source, sub, walk)) return false;
  }
  return true;
}

// Makes the new folder |path| in the folder above it, reached without
// links; empty on failure (traced).
win::ScopedHandle CreateTarget(const std::wstring& path) {
  const std::wstring normalized = NormalizeFolderPath(path);
  const size_t slash = normalized.rfind(L'\\');
  // Refuses a path without a backslash or with nothing after the last one, as there would be no
  // parent or no name to create.
  if (slash == std::wstring::npos || slash + 1 >= normalized.size()) {
    win::Trace(__func__, path + L": not a folder path");
    return win::ScopedHandle();
  }
  bool link = false;
  win::ScopedHandle parent = OpenFolderWithoutLinks(normalized.substr(0, slash), FILE_ADD_SUBDIRECTORY | SYNCHRONIZE,
                                                    kShareAll, &link);
  if (!parent) {
    win::TraceLastError(__func__, path + (link ? L": a link lies above it" : L": the folder above cannot be opened"));
    return win::ScopedHandle();
  }
  DWORD error = ERROR_SUCCESS;
  // An existing target is an error: the tree is never merged into a folder that was there before.
  win::ScopedHandle made = OpenIn(parent.Get(), normalized.substr(slash + 1), kTargetFolderAccess,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE,
                                  FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, &error);
  if (!made) win::TraceError(__func__, path + L": cannot be created", error);
  return made;
}

}  // namespace

StagedFileFacts ReadStagedFileFacts(HANDLE file) {
  StagedFileFacts facts;
  // Taken from the process, not the file, and set first, so it is filled in even when reading the
  // security fails.
  facts.elevated = ProcessIsElevatedOrSystem();
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    win::TraceError(__func__, L"the file's security cannot be read", error);
    return facts;
  }
  // |owner| and |dacl| point into this one block, so it has to stay allocated until the last entry
  // has been read.
  win::ScopedLocalMemory owned(descriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    win::TraceLastError(__func__, L"the file's security cannot be read");
    return facts;
  }
  facts.owner = TrusteeOf(owner);
  // A missing list is not an empty one: without a list Windows grants everyone full access, while
  // an empty list grants nobody any. The two must stay distinguishable for the decision.
  facts.has_dacl = dacl != nullptr;
  facts.dacl_protected = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) {
      win::TraceLastError(__func__, L"an entry of the file's access list cannot be read");
      return facts;
    }
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    StagedFileAce entry;
    entry.inherited = (header->AceFlags & INHERITED_ACE) != 0;
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
      const auto* simple = static_cast<const ACCESS_ALLOWED_ACE*>(ace);  // the same layout for both
      entry.kind = header->AceType == ACCESS_ALLOWED_ACE_TYPE ? AceKind::kAllow : AceKind::kDeny;
      entry.mask = simple->Mask;
      // The SID is stored inside the entry, beginning at this field.
      entry.trustee = TrusteeOf(const_cast<DWORD*>(&simple->SidStart));
    } else {
      // Recorded and not dropped, so that the decision learns there is an entry it cannot
      // interpret; the mask and trustee keep their defaults.
      entry.kind = AceKind::kUnknown;
    }
    facts.aces.push_back(entry);
  }
  // Set last: each early return above leaves it unset, which tells a partly read result from a
  // complete one.
  facts.read = true;
  return facts;
}

// The judge used when the caller passes none. The facts are traced only for a file that has to be
// copied, to show why it was not linked.
StagedFileUse JudgeStagedFile(HANDLE file, const std::wstring& relative) {
  const StagedFileFacts facts = ReadStagedFileFacts(file);
  const StagedFileUse use = DecideStagedFileUse(facts);
  if (use == StagedFileUse::kCopy) win::Trace(__func__, relative + L": " + DescribeStagedFileFacts(facts));
  return use;
}

LinkedCopyResult CopyFolderAsLinks(const std::wstring& from, const std::wstring& to,
                                   const std::vector<std::wstring>& skip) {
  return CopyFolderAsLinks(from, to, skip, JudgeStagedFile);
}

LinkedCopyResult CopyFolderAsLinks(const std::wstring& from, const std::wstring& to,
                                   const std::vector<std::wstring>& skip, const StagedFileJudge& judge) {
  // Converted once here, so that the comparisons for each file need no further conversion.
  std::vector<std::wstring> canonical;
  for (const std::wstring& entry : skip) canonical.push_back(Canonical(entry));
  LinkedCopyResult result;
  bool link = false;
  win::ScopedHandle source = OpenFolderWithoutLinks(from, kSourceFolderAccess, kShareAll, &link);
  if (!source) {
    win::TraceLastError(__func__, from + (link ? L": a link lies on its path" : L": cannot be opened"));
  } else if (win::ScopedHandle target = CreateTarget(to)) {
    // Refers to |canonical| and |result| of this call, both of which outlive the walk.
    const Walk walk = {canonical, judge, &result};
    // The source path is passed along for the traces; the entries themselves are opened through
    // the handles. |ok| is assigned only here, so a source or target that cannot be opened leaves
    // it at its default.
    result.ok = CopyLevel(source.Get(), target.Get(), NormalizeFolderPath(from), std::wstring(), walk);
  }
  win::Trace(__func__, from + L" -> " + to + L": " + std::to_wstring(result.linked) + L" linked, " +
                           std::to_wstring(result.copied) + L" copied (" + std::to_wstring(result.secured) +
                           L" for their security), " + std::to_wstring(result.skipped) + L" left out" +
                           (result.ok ? L"" : L"; failed"));
  return result;
}

}  // namespace zem::system
