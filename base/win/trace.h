// Trace: the installer's one tracing entry point.
//
// Every component calls Trace(function, message) at its notable steps. By
// default the records are discarded. Once a log is open, each record is
// written to it as one UTF-8 line:
//   2026-12-16 05:55:00.123 [1234] RegProcess::WriteUninstallRegistry: ...
// (local time, thread id, function, message). The programs open the log
// the administrator asks for with their "/LOG[=FILE]" switch
// (app/log_switch.h); nothing else (no environment variable) can name it,
// since the installer runs elevated and a name another process chose would
// let that process steer what the installer writes where.
//
// The log is always a new file: OpenTraceLog never opens an existing file
// (nor a link standing at that name), so it can neither append to nor
// overwrite anything; when it cannot create the file the run goes on
// without a log. The programs create their log themselves, through its
// folder opened without links (app/run_log.h), and hand it over with
// UseTraceLog.
//
// Threads: any thread may call Trace, OpenTraceLog and CloseTraceLog; one
// record is written whole before the next one starts. A record that cannot
// be written is dropped; tracing never fails its caller, nor changes the
// thread's last error. Never pass secrets.
//
// A failed Win32 call is traced with its code, in one form everywhere:
// "<what>: error <code>" (TraceLastError right after the call that failed,
// TraceError with a code the caller holds already).
#pragma once

#include <string>

#include "base/win/scoped_resource.h"

namespace zem::win {

void Trace(const char* function, const std::wstring& message);

// "<what>: error <code>".
std::wstring WithErrorCode(const std::wstring& what, unsigned long error);
// Traces WithErrorCode(what, error).
void TraceError(const char* function, const std::wstring& what, unsigned long error);
// The same with the thread's last error, read before anything else; call
// it right after the call that failed (the last error stays as it was).
void TraceLastError(const char* function, const std::wstring& what);

// Creates |path| as a new file (never an existing one, never through a link
// at that name) and directs later records to it, closing any earlier log.
// False, with records discarded from now on, when it cannot be created.
[[nodiscard]] bool OpenTraceLog(const std::wstring& path);

// Directs later records to |file|, a new file the caller created for
// writing (synchronous) and hands over, closing any earlier log. False,
// with records discarded from now on, for an empty |file|.
[[nodiscard]] bool UseTraceLog(ScopedHandle file);

// Closes the log; later records are discarded.
void CloseTraceLog();

// Whether a log is open, for a caller whose record costs something to make.
bool TraceLogOpen();

// A timing mark: the record "mark <name> <ms>", <ms> being the time since
// this process was created (as the system recorded it: a program that
// starts this one and reads its own clock then can line the two up), with
// a tenth of a millisecond. The marks name the phases of a run, each one
// starting at its mark; bench/install_profile.sh reads them. Nothing is
// done, not even a clock read, when no log is open.
void TraceMark(const char* name);

// The default log of "/LOG" without a file: "<folder>\<program>-<YYYYMMDD>-
// <HHMMSS>.log" with the local time, |program| being a file name whose
// extension is dropped ("ZEMSetup.exe" -> "ZEMSetup"). Empty when |folder|
// is empty.
std::wstring DefaultTraceLogPath(const std::wstring& folder, const std::wstring& program);

}  // namespace zem::win
