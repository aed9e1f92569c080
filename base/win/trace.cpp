#include "base/win/trace.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "base/utf.h"
#include "base/win/critical_section.h"
#include "base/win/scoped_resource.h"

namespace zem::win {
namespace {

struct TraceSink {
  CriticalSection lock;
  bool configured = false;  // guarded by lock
  std::wstring path;        // guarded by lock; empty discards
};

TraceSink& Sink() {
  static TraceSink sink;  // constructed once, thread-safe (C++11 statics)
  return sink;
}

std::wstring ReadLogVariable() {
  DWORD size = ::GetEnvironmentVariableW(kTraceLogVariable, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  DWORD got = ::GetEnvironmentVariableW(kTraceLogVariable, &value[0], size);
  if (got == 0 || got >= size) return std::wstring();
  value.resize(got);
  return value;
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
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  line += text;
  line += "\r\n";
  return line;
}

}  // namespace

void SetTraceFile(const std::wstring& path) {
  TraceSink& sink = Sink();
  AutoLock guard(sink.lock);
  sink.configured = true;
  sink.path = path;
}

void Trace(const char* function, const std::wstring& message) {
  TraceSink& sink = Sink();
  AutoLock guard(sink.lock);
  if (!sink.configured) {
    sink.configured = true;
    sink.path = ReadLogVariable();
  }
  if (sink.path.empty()) return;
  std::string line = FormatRecord(function, message);
  ScopedHandleOrInvalid file(::CreateFileW(sink.path.c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return;
  DWORD written = 0;
  ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace zem::win
