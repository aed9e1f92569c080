/*
 * Reads the command line in stages and judges the folders it names. ParseCommandLine expects the
 * text that ArgumentsAfterProgramName returns. It judges the phone folder while parsing, but only
 * stores the /DIR value; InstallFolderFromDirSwitch judges that when called, as DescribeSwitches
 * does. Both folders go through IsUsablePhoneFolder.
 */
#include "app/command_line.h"

#include "app/word_switch.h"
#include "package/catalog_walk.h"
#include "ui/install_folder_rules.h"

namespace zem::app {
namespace {

// CreateDirectory's limit: MAX_PATH (260) less room for an 8.3 file name.
constexpr size_t kMaxFolderLength = 248;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

bool IsUsablePhoneFolder(const std::wstring& folder) {
  // The limit itself is refused, so the longest accepted folder has 247 characters.
  if (folder.empty() || folder.size() >= kMaxFolderLength) return false;
  size_t rest = 0;
  const wchar_t drive = folder[0];
  if (folder.size() >= 3 && ((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) &&
      folder[1] == L':' && IsSeparator(folder[2])) {
    rest = 3;
  } else if (folder.size() > 2 && IsSeparator(folder[0]) && IsSeparator(folder[1])) {
    // \\server\share: both names present.
    size_t server_end = 2;
    while (server_end < folder.size() && !IsSeparator(folder[server_end])) ++server_end;
    size_t share_end = server_end + 1;
    while (share_end < folder.size() && !IsSeparator(folder[share_end])) ++share_end;
    // Refuses "\\\srv" (no server name), "\\srv" (no share) and "\\srv\\x" (empty share name).
    if (server_end == 2 || server_end >= folder.size() || share_end == server_end + 1) return false;
    rest = 2;  // server and share are checked as components below
  } else {
    return false;  // relative, or a drive without its root
  }
  for (size_t i = 0; i < folder.size(); ++i) {
    const wchar_t c = folder[i];
    if (c < 0x20 || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*') return false;
    // Index 1 is the drive's colon; a later one, as in "C:\a:b", is refused.
    if (c == L':' && i != 1) return false;
  }
  // Trailing separators go first: "D:\a\" is checked as "\a", while "D:\" leaves nothing and
  // passes as a bare root.
  std::wstring below = folder.substr(rest);
  while (!below.empty() && IsSeparator(below.back())) below.pop_back();
  return below.empty() || package::IsContainedRelativePath(L"\\" + below);
}

std::wstring InstallFolderFromDirSwitch(const std::wstring& text) {
  if (!IsUsablePhoneFolder(text)) return std::wstring();
  const std::u16string typed(text.begin(), text.end());
  const std::u16string normalized = ui::NormalizeInstallFolder(typed);
  std::wstring folder(normalized.begin(), normalized.end());
  // Checked again because normalizing can lengthen the path: "D:\Apps" grows by 4 characters, and
  // a folder of 244 would reach 248 and be refused.
  return IsUsablePhoneFolder(folder) ? folder : std::wstring();
}

bool ParseCommandLine(const std::wstring& command_text, RunFlags* flags) {
  *flags = RunFlags();
  WordSwitch dir;
  // Each call works on what the previous one left, so text inside the /LOG argument cannot be
  // taken for /DIR, and so on down to /PLAN.
  std::wstring arguments = TakeWordSwitch(TakeLogSwitch(command_text, &flags->log), L"/DIR", &dir);
  arguments = TakeFileSwitch(arguments, L"/REPORT", &flags->report);
  arguments = TakeFileSwitch(arguments, L"/PLAN", &flags->plan);
  flags->dir_present = dir.present;
  flags->dir_folder = dir.value;
  flags->dir_written = dir.written;
  // A switch of ours that cannot be read is never ignored nor guessed at.
  if (!flags->log.readable) {
    flags->refusal = L"/LOG cannot be read (a quote never closes): " + flags->log.written;
    return false;
  }
  if (!dir.readable) {
    flags->refusal = L"/DIR cannot be read (a quote never closes): " + dir.written;
    return false;
  }
  for (const FileSwitch* file : {&flags->report, &flags->plan}) {
    if (!file->readable) {
      flags->refusal = file->word + L" cannot be read (a quote never closes): " + file->written;
      return false;
    }
  }
  // Returning here means a "-p " folder is neither read nor checked when NOSHOW is present.
  if (arguments.find(L"NOSHOW") != std::wstring::npos) {
    flags->no_show = 1;
    return true;
  }
  if (arguments.find(L"PlugsMan") != std::wstring::npos) {
    flags->plugs_man = 1;
    return true;
  }
  if (arguments.find(L"UsbPhone") == std::wstring::npos) return true;

  // Set before the checks so that each failing return below carries it; only success clears it.
  flags->refusal = L"UsbPhone without a usable \"-p \" folder";
  static constexpr wchar_t kFolderMark[] = L"-p ";
  size_t mark = arguments.find(kFolderMark);
  if (mark == std::wstring::npos) return false;
  std::wstring folder = arguments.substr(mark + 3);
  if (folder.empty()) return false;
  size_t first = folder.find_first_not_of(L'"');
  // Nothing but quotes would leave an empty folder: as unusable as none.
  if (first == std::wstring::npos) return false;
  size_t last = folder.find_last_not_of(L'"');
  // For -p "E:\phone" the quotes sit at 0 and 9, so first is 1, last is 8 and the 8 characters
  // between them remain. last cannot be npos once first was found.
  folder = folder.substr(first, last - first + 1);
  if (!IsUsablePhoneFolder(folder)) return false;
  flags->usb_phone = 1;
  flags->phone_folder = folder;
  flags->refusal.clear();
  return true;
}

std::wstring ArgumentsAfterProgramName(const std::wstring& command_line) {
  size_t i = 0;
  const size_t n = command_line.size();
  while (i < n && (command_line[i] == L' ' || command_line[i] == L'\t')) ++i;
  // A quoted name may hold blanks: "C:\a b\s.exe" NOSHOW gives NOSHOW. If the quote never closes,
  // i reaches the end and the result is empty.
  if (i < n && command_line[i] == L'"') {
    ++i;
    while (i < n && command_line[i] != L'"') ++i;
    if (i < n) ++i;  // the closing quote
  }
  while (i < n && command_line[i] != L' ' && command_line[i] != L'\t') ++i;
  while (i < n && (command_line[i] == L' ' || command_line[i] == L'\t')) ++i;
  return command_line.substr(i);
}

std::vector<std::wstring> DescribeSwitches(const RunFlags& flags) {
  std::vector<std::wstring> lines;
  auto add = [&](const std::wstring& line) { lines.push_back(line); };
  if (flags.no_show) add(L"NOSHOW");
  if (flags.plugs_man) add(L"PlugsMan");
  if (flags.usb_phone) add(L"UsbPhone: folder " + flags.phone_folder);
  if (flags.dir_present) {
    // Worked out again from the stored value, since RunFlags holds no finished install folder.
    const std::wstring folder = InstallFolderFromDirSwitch(flags.dir_folder);
    add(L"/DIR: \"" + flags.dir_written + L"\" gives " + (folder.empty() ? L"no usable folder" : folder));
  }
  if (flags.log.present) add(L"/LOG: " + (flags.log.file.empty() ? std::wstring(L"the default file") : flags.log.file));
  for (const FileSwitch* file : {&flags.report, &flags.plan}) {
    if (file->present) add(file->word + L": " + (file->file.empty() ? std::wstring(L"no file named") : file->file));
  }
  return lines;
}

}  // namespace zem::app
