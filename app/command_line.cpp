#include "app/command_line.h"

namespace zem::app {

bool ParseCommandLine(const std::wstring& command_text, RunFlags* flags) {
  *flags = RunFlags();
  const std::wstring arguments = TakeLogSwitch(command_text, &flags->log);
  if (arguments.find(L"NOSHOW") != std::wstring::npos) {
    flags->no_show = 1;
    return true;
  }
  if (arguments.find(L"PlugsMan") != std::wstring::npos) {
    flags->plugs_man = 1;
    return true;
  }
  if (arguments.find(L"UsbPhone") == std::wstring::npos) return true;

  static constexpr wchar_t kFolderMark[] = L"-p ";
  size_t mark = arguments.find(kFolderMark);
  if (mark == std::wstring::npos) return false;
  std::wstring folder = arguments.substr(mark + 3);
  if (folder.empty()) return false;
  size_t first = folder.find_first_not_of(L'"');
  // Nothing but quotes would leave an empty folder: as unusable as none.
  if (first == std::wstring::npos) return false;
  size_t last = folder.find_last_not_of(L'"');
  folder = folder.substr(first, last - first + 1);
  flags->usb_phone = 1;
  flags->phone_folder = folder;
  return true;
}

std::wstring ArgumentsAfterProgramName(const std::wstring& command_line) {
  size_t i = 0;
  const size_t n = command_line.size();
  while (i < n && (command_line[i] == L' ' || command_line[i] == L'\t')) ++i;
  if (i < n && command_line[i] == L'"') {
    ++i;
    while (i < n && command_line[i] != L'"') ++i;
    if (i < n) ++i;  // the closing quote
  }
  while (i < n && command_line[i] != L' ' && command_line[i] != L'\t') ++i;
  while (i < n && (command_line[i] == L' ' || command_line[i] == L'\t')) ++i;
  return command_line.substr(i);
}

}  // namespace zem::app
