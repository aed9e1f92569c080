/*
 * Turns registry trees, single registry values and shortcut files into one text of space-separated
 * lines, and replays such a text to put them back. Capturing appends every line to one string and
 * writes it out only at the end, once the registry reads have all succeeded. Restoring walks the
 * lines in order and carries state between them: a tree line clears a key and sets the root and
 * path, a key line opens a key below it, and value lines go into that open key. Link lines pass
 * through the rules gathered by FindLinkPlaces and are carried out on folder handles opened
 * without links.
 */
#include "system/install_snapshot.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "base/path_compare.h"
#include "base/product_names.h"
#include "base/shell_link_target.h"
#include "base/snapshot_link_rules.h"
#include "base/utf.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "config/win/ui_strings.h"
#include "system/durable_file.h"
#include "system/nt_file.h"
#include "system/registry_locations.h"
#include "system/registry_util.h"
#include "system/shortcut.h"

namespace zem::system {
namespace {

// The limit is inclusive: a file of exactly 1,048,576 bytes is kept. Its hex field then takes
// 2,097,152 characters in the snapshot, two for each byte.
constexpr size_t kLinkLimit = 1 << 20;
// Bounds the whole text when it is read back, 67,108,864 bytes, and so has to leave room for the
// doubled size of hex fields.
constexpr size_t kSnapshotLimit = 64u << 20;

struct Root {
  const char* name;
  HKEY key;
};
// CaptureInstallSnapshot picks these by index (0, 1, 2), so a new order would silently capture
// other keys. The names are written into the file and looked up again by RootNamed, so a renamed
// one no longer matches snapshots already on disk.
const Root kRoots[] = {{"HKLM", HKEY_LOCAL_MACHINE}, {"HKCU", HKEY_CURRENT_USER}, {"HKCR", HKEY_CLASSES_ROOT}};

// Two digits for each byte, high half first: "Az" is 0x41 0x7a and gives "417a". The output holds
// no space or line break whatever the input, and Fields and the line loop of the restore rely on
// that.
std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve(size * 2 + 1);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text.empty() ? std::string("-") : text;  // "-": empty
}
std::string Hex(const std::wstring& text) {
  const std::string utf8 = WideToUtf8(text);
  return Hex(utf8.data(), utf8.size());
}

// Accepts just what Hex writes: lower-case digits, an even count, or "-" for nothing. "4a" gives 4
// * 16 + 10 = 74, the byte 'J'; "4A" and "4a7" are refused. On a bad digit |bytes| keeps the part
// decoded so far, so callers must look at the result first.
bool Unhex(const std::string& text, std::string* bytes) {
  bytes->clear();
  if (text == "-") return true;
  if (text.size() % 2) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}
// |wide| is left as it was when the text does not decode.
bool UnhexWide(const std::string& text, std::wstring* wide) {
  std::string bytes;
  if (!Unhex(text, &bytes)) return false;
  *wide = Utf8ToWide(bytes);
  return true;
}

// The comparison is exact, case included. The result points into kRoots and stays valid for the
// life of the process; null means an unknown root.
const Root* RootNamed(const std::string& name) {
  for (const Root& root : kRoots) {
    if (name == root.name) return &root;
  }
  return nullptr;
}

// Writes every value of |key| as "value" lines, then walks its sub-keys.
bool CaptureKey(HKEY key, const std::wstring& sub_path, std::string* out) {
  *out += "key " + Hex(sub_path) + "\n";
  DWORD max_name = 0, max_data = 0, max_sub = 0;
  if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &max_sub, nullptr, nullptr, &max_name, &max_data,
                         nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The lengths asked for above leave out the terminating null, which the enumeration needs room
  // for. The extra elements also keep both buffers from being empty when the key has no values.
  std::vector<wchar_t> name(max_name + 2);
  std::vector<BYTE> data(max_data + 2);
  for (DWORD i = 0;; ++i) {
    // Each call overwrites the sizes with what it returned, so they are set back to the full
    // buffer size on every pass.
    DWORD name_size = static_cast<DWORD>(name.size()), data_size = static_cast<DWORD>(data.size()), type = 0;
    const LONG result = ::RegEnumValueW(key, i, name.data(), &name_size, nullptr, &type, data.data(), &data_size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    // A value that outgrew the buffers since they were measured ends up here too: the capture
    // fails instead of keeping cut data.
    if (result != ERROR_SUCCESS) return false;
    *out += "value " + Hex(std::wstring(name.data(), name_size)) + " " + std::to_string(type) + " " +
            Hex(data.data(), data_size) + "\n";
  }
  // All sub-key names are collected before the first is entered, so the enumeration by index is
  // over by then. The values of this key are already written at this point, which matters because
  // a restore puts value lines into the key line last seen.
  std::vector<std::wstring> subkeys;
  std::vector<wchar_t> sub(max_sub + 2);
  for (DWORD i = 0;; ++i) {
    DWORD size = static_cast<DWORD>(sub.size());
    const LONG result = ::RegEnumKeyExW(key, i, sub.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) return false;
    subkeys.emplace_back(sub.data(), size);
  }
  for (const std::wstring& name_of_sub : subkeys) {
    win::ScopedRegKey child;
    // A sub-key that vanished after it was listed fails the whole capture; it is not passed over.
    if (OpenKey(key, name_of_sub, KEY_READ, &child) != ERROR_SUCCESS) return false;
    // Paths are kept relative to the tree's own key: from the empty path, sub-key "a" is written
    // as "a" and its child "b" as "a\b".
    if (!CaptureKey(child.Get(), sub_path.empty() ? name_of_sub : sub_path + L"\\" + name_of_sub, out)) return false;
  }
  return true;
}

// A missing key is an answer and not an error: it becomes a "notree" line, which makes the restore
// delete whatever has appeared there since. Any other failure to open gives false.
bool CaptureTree(const Root& root, const std::wstring& path, std::string* out) {
  win::ScopedRegKey key;
  const LONG result = OpenKey(root.key, path, KEY_READ, &key);
  if (result == ERROR_FILE_NOT_FOUND) {
    *out += std::string("notree ") + root.name + " " + Hex(path) + "\n";
    return true;
  }
  if (result != ERROR_SUCCESS) {
    win::Trace(__func__, path + L": cannot be read: " + DescribeResult(result));
    return false;
  }
  *out += std::string("tree ") + root.name + " " + Hex(path) + "\n";
  // The tree line is already in |out| when this fails, so the text is then incomplete and the
  // caller must drop it, as CaptureInstallSnapshot does.
  return CaptureKey(key.Get(), std::wstring(), out);
}

bool CaptureSingle(const Root& root, const std::wstring& path, const std::wstring& name, std::string* out) {
  win::ScopedRegKey key;
  LONG result = OpenKey(root.key, path, KEY_READ, &key);
  DWORD type = 0, size = 0;
  // Without a data buffer the call reports just the size. A missing key and a missing value both
  // give ERROR_FILE_NOT_FOUND, so one "nosingle" line covers the two cases.
  if (result == ERROR_SUCCESS) result = ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (result == ERROR_FILE_NOT_FOUND) {
    *out += std::string("nosingle ") + root.name + " " + Hex(path) + " " + Hex(name) + "\n";
    return true;
  }
  // Never empty, even for a value without data: a null buffer in the second query would turn it
  // into another size query.
  std::vector<BYTE> data(size + 2);
  if (result == ERROR_SUCCESS) {
    // |size| still holds the first answer, so a value that has grown in between fails with
    // ERROR_MORE_DATA and is reported below.
    result = ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, data.data(), &size);
  }
  if (result != ERROR_SUCCESS) {
    win::Trace(__func__, path + L"\\" + name + L": cannot be read: " + DescribeResult(result));
    return false;
  }
  *out += std::string("single ") + root.name + " " + Hex(path) + " " + Hex(name) + " " + std::to_string(type) + " " +
          Hex(data.data(), size) + "\n";
  return true;
}

// Sharing everything lets a folder be opened while other programs, such as the shell, hold it open
// for reading, writing or deleting.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// OpenEntryIn adds these options to each open. The synchronous one requires SYNCHRONIZE among the
// access rights, which is why that right is added there as well.
constexpr ULONG kAsItself = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT;

// A link file's folder and name: "C:\a\b.lnk" -> "C:\a", "b.lnk".
bool SplitLinkPath(const std::wstring& path, std::wstring* folder, std::wstring* name) {
  const size_t slash = path.find_last_of(L'\\');
  // Both parts must be non-empty: "b.lnk", "\b.lnk" and "C:\a\" are all refused, and the outputs
  // are then left untouched.
  if (slash == std::wstring::npos || slash == 0 || slash + 1 >= path.size()) return false;
  *folder = path.substr(0, slash);
  *name = path.substr(slash + 1);
  return true;
}

// Opens |name| in |folder| as itself, where the system can (Windows; Wine
// opens what a host symbolic link points to: IsEntryItself tells).
win::ScopedHandle OpenEntryIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                              ULONG disposition, ULONG options) {
  NtFileRequest request;
  request.parent = folder;
  request.name = name;
  request.access = access | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  request.attributes = FILE_ATTRIBUTE_NORMAL;
  request.share = share;
  request.disposition = disposition;
  request.options = options | kAsItself;
  HANDLE handle = nullptr;
  // The status is dropped on purpose: callers judge by whether the returned handle is empty.
  static_cast<void>(NtCreateFileByName(request, &handle));
  return win::ScopedHandle(handle);
}

// The bytes of the regular file |name| in |folder|, at most kLinkLimit; a
// link there is never read through.
bool ReadRegularFileIn(HANDLE folder, const std::wstring& name, std::string* bytes) {
  win::ScopedHandle file = OpenFileToReadIn(folder, name);
  BY_HANDLE_FILE_INFORMATION info = {};
  // The high half of the size is tested on its own: a file of exactly 4 GiB has a low half of 0
  // and would otherwise pass as an empty one.
  if (!file || !::GetFileInformationByHandle(file.Get(), &info) || info.nFileSizeHigh != 0 ||
      info.nFileSizeLow > kLinkLimit) {
    return false;
  }
  std::string read_bytes(info.nFileSizeLow, '\0');
  DWORD read = 0;
  // An empty file skips the read and succeeds with no bytes. A read shorter than the measured size
  // means the file changed meanwhile and counts as a failure; |bytes| is set only on success.
  if (!read_bytes.empty() &&
      (!::ReadFile(file.Get(), &read_bytes[0], info.nFileSizeLow, &read, nullptr) || read != read_bytes.size())) {
    return false;
  }
  *bytes = std::move(read_bytes);
  return true;
}

// A link as it is now: its bytes, or "nofile" when there is no regular
// file of at most kLinkLimit at its path. Its folder is opened one folder
// at a time without links, and a link at the path is never read through:
// it is kept as missing, so that a roll back removes it as a link.
void CaptureLink(const std::wstring& path, std::string* out) {
  // Returns nothing, so a link, unlike a registry record, never makes the capture fail: each path
  // gets exactly one line, "file" or "nofile".
  std::wstring folder_path, name;
  std::string bytes;
  bool link_on_path = false;
  win::ScopedHandle folder;
  if (SplitLinkPath(path, &folder_path, &name)) {
    folder = OpenFolderWithoutLinks(folder_path, FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareAll, &link_on_path);
  }
  if (link_on_path) win::Trace(__func__, path + L": a link stands on the path: kept as missing");
  if (folder && ReadRegularFileIn(folder.Get(), name, &bytes)) {
    *out += "file " + Hex(path) + " " + Hex(bytes.data(), bytes.size()) + "\n";
  } else {
    *out += "nofile " + Hex(path) + "\n";
  }
}

// Splits at every single space and keeps empty fields, so "a " gives "a" and "". Because the loop
// also runs for start == size, an empty line still yields one field, and the restore can read f[0]
// without a check.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

bool SetValue(HKEY key, const std::string& name_hex, const std::string& type_text, const std::string& data_hex) {
  std::wstring name;
  std::string data;
  // Everything is decoded before the registry is touched. Nine digits at most keep the type at
  // 999,999,999 or less, so the sum below cannot overflow a DWORD.
  if (!UnhexWide(name_hex, &name) || !Unhex(data_hex, &data) || type_text.empty() || type_text.size() > 9) return false;
  DWORD type = 0;
  for (char c : type_text) {
    if (c < '0' || c > '9') return false;
    type = type * 10 + static_cast<DWORD>(c - '0');
  }
  // The bytes go back exactly as they were captured, with the type that was captured, so a string
  // keeps or lacks its terminating null as before. An empty name sets the key's default value.
  const LONG result = ::RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                       static_cast<DWORD>(data.size()));
  if (result != ERROR_SUCCESS) win::Trace(__func__, name + L": " + DescribeResult(result));
  return result == ERROR_SUCCESS;
}

// Removes the key itself and not just its contents, which is why the parent is opened: "A\B\C"
// opens "A\B" and deletes "C", while a path without a backslash is deleted straight from the root.
// A parent or key that is already gone counts as success.
LONG DeleteTree(HKEY root, const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  win::ScopedRegKey parent;
  LONG result = OpenKey(root, slash == std::wstring::npos ? std::wstring() : path.substr(0, slash),
                        kReadWrite | DELETE, &parent);
  if (result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (result != ERROR_SUCCESS) return result;
  result = ::RegDeleteTreeW(parent.Get(), path.substr(slash == std::wstring::npos ? 0 : slash + 1).c_str());
  return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

// Where the product makes links, for a roll back by this user: the link
// paths of both scopes (or, before the run has read its string table and
// so cannot name the links, the folders they go in), and the program
// groups, the one link folder a restore may create (inside an existing
// programs menu).
struct LinkPlaces {
  ProductLinkPlaces rules;
  std::vector<std::wstring> creatable_folders;
};

LinkPlaces FindLinkPlaces() {
  LinkPlaces places;
  // One string stands for the whole table: if this name loads, all link names are taken as known,
  // otherwise the rules fall back to folders.
  const bool names_known = !config::LoadUiString(config::kUiGroupClientLinkName).empty();
  for (LinkScope scope : {LinkScope::kCurrentUser, LinkScope::kAllUsers}) {
    std::wstring group = CShortCut::ProgramGroupFolder(scope);
    while (!group.empty() && group.back() == L'\\') group.pop_back();
    // The trailing backslashes are gone by now, so the path can be split into parent and name when
    // OpenLinkFolder has to create the folder.
    if (!group.empty()) places.creatable_folders.push_back(group);
    if (names_known) {
      const std::vector<std::wstring> links = CShortCut::LinkPaths(scope);
      places.rules.link_paths.insert(places.rules.link_paths.end(), links.begin(), links.end());
    } else {
      for (const std::wstring& folder : {group, CShortCut::DesktopFolder(scope)}) {
        if (!folder.empty()) places.rules.link_folders.push_back(folder);
      }
    }
  }
  if (!names_known) win::Trace(__func__, L"the link names are not known yet: links in the product's link folders");
  return places;
}

// Handed to ReadShellLinkTarget to decode the ANSI texts of a link. Bytes that the code page does
// not define give nullopt instead of a replacement character, so a damaged path is not mistaken
// for a similar one.
std::optional<std::wstring> FromAnsiCodePage(std::string_view ansi) {
  // Handled first because MultiByteToWideChar fails for a length of 0, which would make an empty
  // text look undecodable.
  if (ansi.empty()) return std::wstring();
  const int size = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), static_cast<int>(ansi.size()),
                                         nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(size, L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), static_cast<int>(ansi.size()), &wide[0], size);
  return wide;
}

// The link folder |path| opened one folder at a time without links, to add
// and delete files in; a missing one of |places|' creatable folders is
// made in its parent, opened the same way.
win::ScopedHandle OpenLinkFolder(const std::wstring& path, const LinkPlaces& places, bool* link_on_path) {
  constexpr ACCESS_MASK kAccess = FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE;
  win::ScopedHandle folder = OpenFolderWithoutLinks(path, kAccess, kShareAll, link_on_path);
  // A link on the path ends the attempt here, before the creation below could be tried.
  if (folder || *link_on_path) return folder;
  bool creatable = false;
  for (const std::wstring& allowed : places.creatable_folders) creatable = creatable || PathsEqual(allowed, path);
  std::wstring parent_path, name;
  if (!creatable || !SplitLinkPath(path, &parent_path, &name)) return folder;
  win::ScopedHandle parent =
      OpenFolderWithoutLinks(parent_path, FILE_LIST_DIRECTORY | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE, kShareAll,
                             link_on_path);
  // Whatever is listed under the name, even an entry that could not be opened above, keeps the
  // folder from being created.
  if (!parent || ListedAttributes(parent.Get(), name) != INVALID_FILE_ATTRIBUTES) return folder;
  // FILE_CREATE: made by this call, so nothing stood there to be followed.
  return OpenEntryIn(parent.Get(), name, kAccess, kShareAll, FILE_CREATE, FILE_DIRECTORY_FILE);
}

// Renames the open file |file| to |name| in |folder| (by the folder's
// handle), replacing the entry there: a link there is replaced as a link,
// never written through. False with the last error set.
bool RenameOver(HANDLE file, HANDLE folder, const std::wstring& name) {
  const size_t name_bytes = name.size() * sizeof(wchar_t);
  // Room for the fixed part, the name and a null: "b.lnk" adds 10 + 2 bytes. The length field
  // below counts the 10 name bytes alone.
  std::vector<BYTE> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) + name_bytes + sizeof(wchar_t), 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  // With a root handle the new name is resolved inside that open folder, so a change to the path
  // above it cannot send the file elsewhere.
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<ULONG>(name_bytes);
  std::memcpy(rename->FileName, name.data(), name_bytes);
  IO_STATUS_BLOCK io = {};
  const NTSTATUS status =
      ::NtSetInformationFile(file, &io, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
  // PutLinkBack traces the thread's last error, which a native call does not set by itself.
  if (status < 0) ::SetLastError(::RtlNtStatusToDosError(status));
  return status >= 0;
}

// Writes |bytes| at the link path |path|: a new file beside it, in its
// folder opened without links, renamed over whatever stands at the path
// (a link there replaced as a link), so nothing is ever written through.
bool PutLinkBack(const std::wstring& path, const std::string& bytes, const LinkPlaces& places) {
  std::wstring folder_path, name;
  bool link_on_path = false;
  win::ScopedHandle folder;
  if (SplitLinkPath(path, &folder_path, &name)) folder = OpenLinkFolder(folder_path, places, &link_on_path);
  if (!folder) {
    if (link_on_path) {
      win::Trace(__func__, path + L": a link stands on the path: not put back");
    } else {
      win::TraceLastError(__func__, path + L": its folder cannot be opened: not put back");
    }
    return false;
  }
  const DWORD listed = ListedAttributes(folder.Get(), name);
  // Only a real folder is refused. A link to a folder carries the directory flag too, but goes on
  // to be replaced as a link.
  if (listed != INVALID_FILE_ATTRIBUTES && !(listed & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (listed & FILE_ATTRIBUTE_DIRECTORY)) {
    win::Trace(__func__, path + L": a folder stands there: not put back");
    return false;
  }
  const std::wstring scratch = name + L".zem-restore";
  // Clears a leftover of an interrupted restore, for example "b.lnk.zem-restore", since the
  // FILE_CREATE below fails when the name is taken.
  if (!FreeNameIn(folder.Get(), scratch, path + L".zem-restore")) return false;
  // DELETE access is needed twice: for the rename, and for marking the file for deletion when
  // something fails. Sharing nothing keeps other programs out while the bytes are written.
  win::ScopedHandle file = OpenEntryIn(folder.Get(), scratch, GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                                       FILE_NON_DIRECTORY_FILE | FILE_WRITE_THROUGH);
  if (!file) {
    win::TraceLastError(__func__, path + L".zem-restore: cannot be created: not put back");
    return false;
  }
  DWORD written = 0;
  // The rename comes last and only after a complete write, so the link path shows either the old
  // entry or the whole new one, never a partly written file.
  if (!::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size() || !RenameOver(file.Get(), folder.Get(), name)) {
    win::TraceLastError(__func__, path + L": not put back");
    // The file still has its scratch name here and disappears when the handle closes.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    static_cast<void>(::SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof(disposition)));
    return false;
  }
  return true;
}

// Removes what stands at the link path |path| (a file, or a link as a
// link), through its folder opened without links.
bool RemoveLink(const std::wstring& path) {
  std::wstring folder_path, name;
  bool link_on_path = false;
  win::ScopedHandle folder;
  if (SplitLinkPath(path, &folder_path, &name)) {
    folder = OpenFolderWithoutLinks(folder_path, FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareAll, &link_on_path);
  }
  if (link_on_path) {
    win::Trace(__func__, path + L": a link stands on the path: left alone");
    return false;
  }
  return !folder || FreeNameIn(folder.Get(), name, path);  // no folder: no link either
}

bool RestoreLink(const std::wstring& path, const std::string& bytes, const std::wstring& install_folder,
                 const LinkPlaces& places) {
  // The decision reads the target out of the captured bytes, the same ones that would be written,
  // and not out of whatever is at the path now. A refused link is traced and returns true.
  const SnapshotLinkAction action =
      DecideSnapshotLinkRestore(path, places.rules, ReadShellLinkTarget(bytes, FromAnsiCodePage), install_folder);
  win::Trace(__func__, path + L": " + DescribeSnapshotLinkAction(action));
  return action != SnapshotLinkAction::kRestore || PutLinkBack(path, bytes, places);
}

bool RestoreMissingLink(const std::wstring& path, const LinkPlaces& places) {
  const SnapshotLinkAction action = DecideSnapshotLinkRemoval(path, places.rules);
  if (action != SnapshotLinkAction::kRemove) {
    win::Trace(__func__, path + L": " + DescribeSnapshotLinkAction(action));
    return true;
  }
  return RemoveLink(path);
}

}  // namespace

bool CaptureInstallSnapshot(const std::wstring& install_folder, const std::wstring& file) {
  std::string out = "zem-records 1\n";
  out += "folder " + Hex(install_folder) + "\n";
  // Each later capture stands to the left of "&& ok", so it runs and traces its own trouble even
  // after an earlier one failed.
  bool ok = CaptureTree(kRoots[0], std::wstring(kUninstallRoot) + L"\\" + product::kProductShortName, &out);
  ok = CaptureTree(kRoots[2], product::kProductShortName, &out) && ok;
  ok = CaptureSingle(kRoots[1], kMuiCacheKey, install_folder + L"\\" + product::ClientExeName(), &out) && ok;
  ok = CaptureSingle(kRoots[1], kRunKey, product::kProductShortName, &out) && ok;
  ok = CaptureSingle(kRoots[0], kRunKey, product::kProductShortName, &out) && ok;
  // These lines come after the "folder" line on purpose: the restore must know the install folder
  // before it can judge a link.
  for (LinkScope scope : {LinkScope::kCurrentUser, LinkScope::kAllUsers}) {
    for (const std::wstring& link : CShortCut::LinkPaths(scope)) CaptureLink(link, &out);
  }
  out += "end\n";
  // After any failed record no file is written at all, so an incomplete snapshot cannot be picked
  // up later.
  if (!ok) return false;
  return WriteFileDurably(file, out);
}

bool RestoreInstallSnapshot(const std::wstring& file) {
  std::string text;
  // Both ends are checked before anything is changed: a text cut short lacks the closing "end"
  // line and is refused while the registry and links are still untouched.
  if (!ReadSmallFile(file, kSnapshotLimit, &text) || text.rfind("zem-records 1\n", 0) != 0 ||
      text.size() < 4 || text.compare(text.size() - 4, 4, "end\n") != 0) {
    win::Trace(__func__, file + L": no whole snapshot to put back");
    return false;
  }
  bool ok = true;
  const LinkPlaces places = FindLinkPlaces();
  std::wstring install_folder;  // none: no link is put back
  // The tree that "key" lines belong to; null before the first tree line and after a "notree"
  // line, and a key line met then is counted as a failure.
  const Root* tree_root = nullptr;
  std::wstring tree_path;
  win::ScopedRegKey current;
  size_t start = 0;
  while (start < text.size()) {
    // Always finds a line break, because the text was checked to end with one.
    const size_t end = text.find('\n', start);
    const std::vector<std::string> f = Fields(text.substr(start, end - start));
    start = end + 1;
    const std::string& kind = f[0];
    std::wstring path, name;
    // The condition also sets tree_root and tree_path. A line that does not decode falls through
    // to the last branch, which traces it and marks the restore as failed.
    if ((kind == "tree" || kind == "notree") && f.size() == 3 && (tree_root = RootNamed(f[1])) &&
        UnhexWide(f[2], &tree_path)) {
      current.Reset();
      // An existing tree is deleted as well, so values and sub-keys added since the snapshot do
      // not survive beside the restored ones.
      const LONG result = DeleteTree(tree_root->key, tree_path);
      if (result != ERROR_SUCCESS) {
        win::Trace(__func__, tree_path + L": cannot be cleared: " + DescribeResult(result));
        ok = false;
      }
      if (kind == "notree") tree_root = nullptr;
    } else if (kind == "key" && f.size() == 2 && tree_root && UnhexWide(f[1], &path)) {
      // Closed before the next key is opened, so that after a failure the value lines that follow
      // find no open key instead of landing in the previous one.
      current.Reset();
      // With the tree path "A\B", the sub path "C" opens "A\B\C" and the empty sub path opens
      // "A\B" itself.
      const LONG result = CreateOrOpenKey(tree_root->key, path.empty() ? tree_path : tree_path + L"\\" + path, &current);
      if (result != ERROR_SUCCESS) {
        win::Trace(__func__, tree_path + L"\\" + path + L": " + DescribeResult(result));
        ok = false;
      }
    } else if (kind == "value" && f.size() == 4) {
      // Without an open key the value is not written and counts as a failure; the loop goes on
      // either way.
      ok = current.IsValid() && SetValue(current.Get(), f[1], f[2], f[3]) && ok;
    } else if ((kind == "single" && f.size() == 6) || (kind == "nosingle" && f.size() == 4)) {
      const Root* root = RootNamed(f[1]);
      if (!root || !UnhexWide(f[2], &path) || !UnhexWide(f[3], &name)) {
        ok = false;
        continue;
      }
      win::ScopedRegKey key;
      if (kind == "single") {
        ok = CreateOrOpenKey(root->key, path, &key) == ERROR_SUCCESS && SetValue(key.Get(), f[3], f[4], f[5]) && ok;
      } else if (OpenKey(root->key, path, kReadWrite, &key) == ERROR_SUCCESS) {
        // A value that is already gone is what the snapshot asks for, so not finding it is a
        // success.
        const LONG result = ::RegDeleteValueW(key.Get(), name.c_str());
        ok = (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) && ok;
      }
    } else if (kind == "folder" && f.size() == 2) {
      ok = UnhexWide(f[1], &install_folder) && ok;
    } else if (kind == "file" && f.size() == 3) {
      std::string bytes;
      ok = UnhexWide(f[1], &path) && Unhex(f[2], &bytes) && RestoreLink(path, bytes, install_folder, places) && ok;
    } else if (kind == "nofile" && f.size() == 2) {
      ok = UnhexWide(f[1], &path) && RestoreMissingLink(path, places) && ok;
    } else if (kind != "zem-records" && kind != "end") {
      win::Trace(__func__, L"a line of no known kind");
      ok = false;
    }
  }
  win::Trace(__func__, ok ? L"records and links put back" : L"some records or links were not put back");
  return ok;
}

}  // namespace zem::system
