// Helpers for the worker-thread tests: a message-only window that records
// WM_SETUP_MSG reports, message pumps with a safety limit, and small
// packages built in a folder of the test's own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// Dispatches this thread's messages until |done| returns true; false when
// |limit_ms| passed first (a safety net against hangs, not a timing check).
bool PumpUntil(const std::function<bool()>& done, DWORD limit_ms = 60000);
// Dispatches every message already in the queue.
void DrainMessages();

// A folder of the test's own under the temporary folder, removed with its
// contents on destruction.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring Sub(const std::wstring& relative) const { return path_ + L"\\" + relative; }

 private:
  std::wstring path_;
};

void RemoveTree(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool ReadBytes(const std::wstring& path, std::string* bytes);
bool Exists(const std::wstring& path);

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
  uint32_t length = 0;
};
// Every file of a catalog in walk order (the order of the contents).
std::vector<WalkEntry> FilesInWalkOrder(const std::string& catalog_text);

}  // namespace zem::test
