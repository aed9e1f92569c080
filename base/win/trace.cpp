/*
 * Keeps one process-wide log handle and writes trace records to it. Trace is where records reach
 * the file: it takes the sink's lock, has FormatRecord build the line and writes it; TraceError,
 * TraceLastError and TraceMark only prepare text and pass it on. OpenTraceLog, UseTraceLog and
 * CloseTraceLog replace the handle under the same lock, so a record goes to the old log or the new
 * one, not to both. An invalid handle is the discard state, so tracing needs no set-up call.
 */
#include "base/win/trace.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/utf.h"
#include "base/win/critical_section.h"
#include "base/win/scoped_resource.h"

namespace zem::win {
namespace {

struct TraceSink {
  CriticalSection lock;
  ScopedHandleOrInvalid file;  // guarded by lock; invalid discards
};

TraceSink& Sink() {
  static TraceSink sink;  // constructed once, thread-safe (C++11 statics)
  return sink;
}

std::string FormatRecord(const char* function, const std::wstring& message) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ",
                static_cast<unsigned>(now.wYear), static_cast<unsigned>(now.wMonth),
                static_cast<unsigned>(now.wDay), static_cast<unsigned>(now.wHour),
                static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond),
                static_cast<unsigned>(now.wMilliseconds),
                static_cast<unsigned long>(::GetCurrentThreadId()));
  std::string line = stamp;
  line += function ? function : "?";
  line += ": ";
  // One record, one line.
  std::string text = WideToUtf8(message);
  // Working on UTF-8 bytes is sound here, since the bytes of a multi-byte character are all 0x80
  // or above and cannot match CR or LF. A CR LF pair becomes two spaces.
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  line += text;
  line += "\r\n";
  return line;
}

}  // namespace

bool OpenTraceLog(const std::wstring& path) {
  // CREATE_NEW fails on any existing name, a link included; with
  // FILE_FLAG_OPEN_REPARSE_POINT a link is never followed either way.
  ScopedHandleOrInvalid file;
  if (!path.empty()) {
    file.Reset(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  }
  // The file is created before the lock is taken, so tracing threads do not wait for the disk.
  // After a failed create the invalid handle still replaces the old one, which ends the earlier
  // log.
  TraceSink& sink = Sink();
  AutoLock guard(sink.lock);
  sink.file = std::move(file);
  return sink.file.IsValid();
}

bool UseTraceLog(ScopedHandle file) {
  // Release hands ownership over so that one wrapper closes the handle; an empty |file| becomes
  // the invalid value that the sink reads as no log.
  ScopedHandleOrInvalid log(file ? file.Release() : INVALID_HANDLE_VALUE);
  TraceSink& sink = Sink();
  AutoLock guard(sink.lock);
  sink.file = std::move(log);
  return sink.file.IsValid();
}

void CloseTraceLog() {
  TraceSink& sink = Sink();
  AutoLock guard(sink.lock);
  sink.file.Reset();
}

bool TraceLogOpen() {
  TraceSink& sink = Sink();
  AutoLock guard(sink.lock);
  return sink.file.IsValid();
}

namespace {

// 100-ns units: the process's creation and now, on the same clock.
// GetSystemTimePreciseAsFileTime where the system has it (Windows 8 on):
// the plain call ticks every 15.6 ms on Windows.
uint64_t FileTimeValue(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

uint64_t SystemTimeNow() {
  using PreciseTime = void(WINAPI*)(FILETIME*);
  static const PreciseTime precise = reinterpret_cast<PreciseTime>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
  FILETIME now;
  if (precise) {
    precise(&now);
  } else {
    ::GetSystemTimeAsFileTime(&now);
  }
  return FileTimeValue(now);
}

}  // namespace

void TraceMark(const char* name) {
  // Only a shortcut: the lock is free again before Trace runs, and Trace checks the handle itself.
  if (!TraceLogOpen()) return;
  const DWORD error = ::GetLastError();
  const uint64_t now = SystemTimeNow();
  FILETIME created, exited, kernel, user;
  if (::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    const uint64_t start = FileTimeValue(created);
    // 1,234,567 units give 1234 tenths, printed as "123.4". The comparison keeps the unsigned
    // difference from wrapping when the clock was set back behind the creation time.
    const uint64_t tenths = now > start ? (now - start) / 1000 : 0;  // 0.1 ms
    std::wstring text = L"mark ";
    // Going through unsigned char keeps a byte of 0x80 or above from being sign-extended.
    for (const char* c = name ? name : "?"; *c; ++c) text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    text += L" " + std::to_wstring(tenths / 10) + L"." + std::to_wstring(tenths % 10);
    Trace("TraceMark", text);
  }
  ::SetLastError(error);
}

std::wstring DefaultTraceLogPath(const std::wstring& folder, const std::wstring& program) {
  if (folder.empty()) return std::wstring();
  std::wstring name = program;
  const size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind(L'.');
  // Only the last extension goes: "a.b.exe" gives "a.b". A leading dot starts no extension, so
  // ".setup" stays whole.
  if (dot != std::wstring::npos && dot != 0) name.erase(dot);
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  wchar_t stamp[32];
  std::swprintf(stamp, 32, L"-%04u%02u%02u-%02u%02u%02u.log", static_cast<unsigned>(now.wYear),
                static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay),
                static_cast<unsigned>(now.wHour), static_cast<unsigned>(now.wMinute),
                static_cast<unsigned>(now.wSecond));
  std::wstring path = folder;
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path + name + stamp;
}

void Trace(const char* function, const std::wstring& message) {
  const DWORD error = ::GetLastError();  // the caller may read it next
  {
    TraceSink& sink = Sink();
    AutoLock guard(sink.lock);
    if (sink.file.IsValid()) {
      // Formatting under the lock takes the time stamps in the order the records are written.
      std::string line = FormatRecord(function, message);
      DWORD written = 0;
      ::WriteFile(sink.file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
  }
  ::SetLastError(error);
}

std::wstring WithErrorCode(const std::wstring& what, unsigned long error) {
  return what + L": error " + std::to_wstring(error);
}

void TraceError(const char* function, const std::wstring& what, unsigned long error) {
  Trace(function, WithErrorCode(what, error));
}

void TraceLastError(const char* function, const std::wstring& what) {
  TraceError(function, what, ::GetLastError());
}

}  // namespace zem::win
