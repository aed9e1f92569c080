/*
 * Keeps one run report in memory and writes it out in full at each phase. End settles the steps
 * still open and then goes through Save, so a Save made after it would replace the end phase in
 * the file. MeasureFolder stands apart from the report and totals files and bytes by recursion.
 */
#include "app/report_file.h"

#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/durable_file.h"

namespace zem::app {

using zem::win::Trace;

ReportFile::ReportFile(const FileSwitch& report_switch, bool uninstaller)
    : path_(report_switch.file), started_ms_(::GetTickCount64()) {
  report_.uninstaller = uninstaller;
  if (report_switch.present && path_.empty()) Trace(__func__, L"/REPORT names no file: no report is written");
}

void ReportFile::Save(const char* phase) {
  report_.phase = phase;
  report_.elapsed_ms = ::GetTickCount64() - started_ms_;
  if (path_.empty()) return;
  if (system::WriteFileDurably(path_, run::FormatRunReport(report_))) return;
  if (!failed_before_) Trace(__func__, path_ + L": the report cannot be written; the run goes on without it");
  failed_before_ = true;
}

int ReportFile::End(int exit_code) {
  for (run::ReportedStep& step : report_.steps) {
    // With exit code 0 an open step becomes kDone, with 1603 it becomes kEndedRun; a step that
    // already has another result keeps it.
    if (step.result == run::StepResult::kGoingOn) {
      step.result = exit_code == 0 ? run::StepResult::kDone : run::StepResult::kEndedRun;
    }
  }
  report_.ended = true;
  report_.exit_code = exit_code;
  Save("end");
  return exit_code;
}

FolderContent MeasureFolder(const std::wstring& folder) {
  FolderContent content;
  WIN32_FIND_DATAW found = {};
  win::ScopedFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find.IsValid()) return content;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // Tested before the folder attribute: a junction pointing back to a parent folder would
    // otherwise make the recursion endless.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      const FolderContent below = MeasureFolder(folder + L"\\" + name);
      content.files += below.files;
      content.bytes += below.bytes;
      continue;
    }
    ++content.files;
    // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
    content.bytes += (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  } while (::FindNextFileW(find.Get(), &found));
  return content;
}

}  // namespace zem::app
