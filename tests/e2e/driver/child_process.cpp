/*
 * Builds a command line, starts the program with CreateProcessW and stores the resulting handles
 * in a ChildProcess. Start quotes every argument and StartWithTail only the program, and both end
 * in StartCommandLine, which leaves the child untouched unless the start succeeds.
 */
#include "tests/e2e/driver/child_process.h"

namespace zem::e2e {

std::wstring QuoteArgument(const std::wstring& argument) {
  // An empty argument needs its pair of quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      // Held back, because what a backslash means depends on the character that follows the run.
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Doubled, plus one to escape the quote: one backslash before a quote becomes three.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring DescribeError(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text, which LocalFree must release.
  // IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are supplied.
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // After trimming, code 5 on an English system reads "Access is denied (5)".
  std::wstring message = n && text ? std::wstring(text, n) : std::wstring(L"error");
  if (text) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                              message.back() == L'.'))
    message.pop_back();
  return message + L" (" + std::to_wstring(code) + L")";
}

bool ChildProcess::Start(const std::wstring& program, const std::vector<std::wstring>& arguments,
                         const std::wstring& folder, ChildProcess* child, std::wstring* error) {
  std::wstring command_line = QuoteArgument(program);
  for (const std::wstring& argument : arguments) command_line += L" " + QuoteArgument(argument);
  return StartCommandLine(program, command_line, folder, child, error);
}

bool ChildProcess::StartWithTail(const std::wstring& program, const std::wstring& tail, const std::wstring& folder,
                                 ChildProcess* child, std::wstring* error) {
  return StartCommandLine(program, QuoteArgument(program) + L" " + tail, folder, child, error);
}

bool ChildProcess::StartCommandLine(const std::wstring& program, const std::wstring& command_line,
                                    const std::wstring& folder, ChildProcess* child, std::wstring* error) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // Under load Wine now and then fails a CreateProcess with an internal
  // error before the program runs at all: that one is tried again.
  BOOL started = FALSE;
  DWORD last_error = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(500);
    std::wstring writable = command_line;  // CreateProcessW may write into it
    started = ::CreateProcessW(program.c_str(), &writable[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.empty() ? nullptr : folder.c_str(), &startup, &info);
    // Read at once, before another API call can overwrite it.
    last_error = started ? 0 : ::GetLastError();
    // Other errors, such as a missing file, would not go away by waiting, so they end the loop at
    // once.
    if (!started && last_error != ERROR_INTERNAL_ERROR) break;
  }
  if (!started) {
    *error = L"cannot start " + program + L": " + DescribeError(last_error);
    return false;
  }
  child->process_.Reset(info.hProcess);
  child->thread_.Reset(info.hThread);
  child->id_ = info.dwProcessId;
  child->program_ = program;
  return true;
}

bool ChildProcess::WaitForExit(DWORD timeout_ms, DWORD* exit_code) const {
  // The wait comes first because GetExitCodeProcess also succeeds for a running process, giving
  // STILL_ACTIVE (259). A timeout of 0 just polls.
  if (!process_ || ::WaitForSingleObject(process_.Get(), timeout_ms) != WAIT_OBJECT_0) return false;
  return ::GetExitCodeProcess(process_.Get(), exit_code) != 0;
}

}  // namespace zem::e2e
