#include "app/uninstall_command_line.h"

#include <cwchar>

namespace zem::app {
namespace {

// Reads a decimal handle value at |*i|, moving past it; false for no
// digits or a value over 32 bits.
bool ReadHandleValue(const std::wstring& text, size_t* i, uint32_t* value) {
  const size_t start = *i;
  uint64_t v = 0;
  while (*i < text.size() && text[*i] >= L'0' && text[*i] <= L'9') {
    v = v * 10 + static_cast<uint64_t>(text[*i] - L'0');
    if (v > 0xFFFFFFFFull) return false;
    ++*i;
  }
  *value = static_cast<uint32_t>(v);
  return *i > start;
}

// Reads "<digits>[:<digits>] "<folder>"" at the end of a copy mark; false
// when the rest is not exactly that.
bool ReadCopyMark(const std::wstring& rest, uint32_t* process_handle, uint32_t* verdict_pipe, std::wstring* folder) {
  size_t i = 0;
  uint32_t process = 0;
  uint32_t pipe = 0;
  if (!ReadHandleValue(rest, &i, &process)) return false;
  if (i < rest.size() && rest[i] == L':') {
    ++i;
    if (!ReadHandleValue(rest, &i, &pipe)) return false;
  }
  if (i + 2 >= rest.size() || rest[i] != L' ' || rest[i + 1] != L'"') return false;
  size_t close = rest.find(L'"', i + 2);
  if (close == std::wstring::npos || close != rest.size() - 1 || close == i + 2) return false;
  *process_handle = process;
  *verdict_pipe = pipe;
  *folder = rest.substr(i + 2, close - (i + 2));
  return true;
}

// The last copy mark that begins the text or follows a blank; npos when
// there is none.
size_t FindCopyMark(const std::wstring& text) {
  size_t at = text.rfind(kCopyMark);
  while (at != std::wstring::npos && at != 0 && text[at - 1] != L' ') {
    at = text.rfind(kCopyMark, at - 1);
  }
  return at;
}

}  // namespace

UninstallFlags ParseUninstallCommandLine(const std::wstring& arguments) {
  UninstallFlags flags;
  std::wstring switches = arguments;
  size_t mark = FindCopyMark(arguments);
  if (mark != std::wstring::npos &&
      ReadCopyMark(arguments.substr(mark + wcslen(kCopyMark)), &flags.original_process_handle,
                   &flags.verdict_pipe_handle, &flags.install_folder)) {
    flags.is_copy = true;
    switches = arguments.substr(0, mark);
  }
  switches = TakeLogSwitch(switches, &flags.log);
  switches = TakeFileSwitch(switches, L"/REPORT", &flags.report);
  if (switches.find(L"NOSHOW") != std::wstring::npos) {
    flags.no_show = 1;
  } else if (switches.find(L"NODeleteTemp") != std::wstring::npos) {
    flags.no_delete_temp = 1;
  }
  return flags;
}

std::wstring MakeCopyArguments(const std::wstring& arguments, uint32_t process_handle, uint32_t verdict_pipe,
                               const std::wstring& install_folder) {
  std::wstring original = arguments;
  size_t mark = FindCopyMark(original);
  if (mark != std::wstring::npos) original.erase(mark);
  if (!original.empty() && original.back() != L' ') original += L' ';
  return original + kCopyMark + std::to_wstring(process_handle) + L":" + std::to_wstring(verdict_pipe) + L" \"" +
         install_folder + L"\"";
}

}  // namespace zem::app
