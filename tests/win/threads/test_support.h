// Helpers for the worker-thread tests: a message-only window that records
// WM_SETUP_MSG reports and small packages built in a folder of the
// test's own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/win/common/message_pump.h"
#include "tests/win/common/scratch_folder.h"

namespace zem::test {

struct Report {
  int32_t code = 0;
  int32_t value = 0;
  std::wstring text;
  bool sent = false;  // delivered with SendMessage (false: posted)
};

// A message-only window on the creating thread. Posted records are freed
// after they were recorded; sent records stay the sender's. |on_report| runs
// inside the handler and returns the "handled" value to leave in the record.
class ReportWindow {
 public:
  ReportWindow();
  ~ReportWindow();
  ReportWindow(const ReportWindow&) = delete;
  ReportWindow& operator=(const ReportWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  void Destroy();

  std::vector<Report> reports;
  std::function<int32_t(const Report&)> on_report;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  HWND hwnd_ = nullptr;
};

// PumpUntil, DrainMessages, ScratchFolder and the whole-file helpers come
// from tests/win/common (the same namespace).

struct BuiltPackage {
  bool ok = false;
  std::string catalog;  // UTF-8 catalog text
  std::string data;     // data stream bytes
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(data.data()); }
  uint32_t size() const { return static_cast<uint32_t>(data.size()); }
};

// Packs |source| synchronously with the portable packer, using |work| for
// the output files.
BuiltPackage BuildPackage(const std::wstring& source, const std::wstring& work);

struct WalkEntry {
  std::wstring relative;  // below the destination, backslashes
  std::wstring name;
  uint64_t length = 0;
};
// Every file of a catalog in walk order (the order of the contents).
std::vector<WalkEntry> FilesInWalkOrder(const std::string& catalog_text);

}  // namespace zem::test
