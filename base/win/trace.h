// Trace: the installer's one tracing entry point.
//
// Every component calls Trace(function, message) at its notable steps. By
// default the records are discarded. When a log file is set, each record is
// appended to it as one UTF-8 line:
//   2026-12-16 05:55:00.123 [1234] RegProcess::WriteUninstallRegistry: ...
// (local time, thread id, function, message). The log file is taken from
// the environment variable ZEM_SETUP_LOG (a file path) on first use, or set
// with SetTraceFile. Administrators diagnosing a failed install set
// ZEM_SETUP_LOG before starting the installer.
//
// Threads: any thread may call Trace and SetTraceFile; one record is
// written whole before the next one starts. A record that cannot be written
// is dropped; tracing never fails its caller. Never pass secrets.
#pragma once

#include <string>

namespace zem::win {

inline constexpr wchar_t kTraceLogVariable[] = L"ZEM_SETUP_LOG";

void Trace(const char* function, const std::wstring& message);

// Directs later records to |path| (appended; created when missing). An
// empty path discards them again. Overrides ZEM_SETUP_LOG.
void SetTraceFile(const std::wstring& path);

}  // namespace zem::win
