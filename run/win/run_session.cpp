/*
 * Carries the pages' requests to the main dialog and their results to the report. An extraction
 * request travels as a heap record in a posted message, so its ownership changes hands on success.
 * Reporting does nothing without a sink; ReportStep also leaves its phase behind for the saves of
 * ReportProgress.
 */
#include "run/win/run_session.h"

#include <memory>
#include <new>
#include <utility>

#include "base/win/trace.h"

#include "run/win/tray_icon.h"
#include "protocol/win/setup_messages.h"

namespace zem::run {

// The icon reads the folder from context_, as the parameter is moved from by then; this relies on
// context_ and machine_ being declared before tray_icon_.
RunSession::RunSession(RunContext context, RunMachine& machine)
    : context_(std::move(context)),
      machine_(machine),
      tray_icon_(std::make_unique<CTrayICon>(machine_, context_.setup_module_folder)) {}

// A started icon is removed with the session at the latest.
RunSession::~RunSession() = default;

bool RunSession::PostToMainDialog(WPARAM command, LPARAM argument) const {
  ZEM_CHECK_THREAD(ui_thread_);
  return main_dialog_ && ::IsWindow(main_dialog_) &&
         ::PostMessageW(main_dialog_, protocol::WM_SETUP_CMD, command, argument) != FALSE;
}

bool RunSession::RequestExtraction(HWND report_to, const std::wstring& folder,
                                   std::vector<std::wstring> created_folders) const {
  ZEM_CHECK_THREAD(ui_thread_);
  if (!report_to || !main_dialog_) return false;
  std::unique_ptr<protocol::ExtractRequest> request(new (std::nothrow) protocol::ExtractRequest());
  if (!request) return false;
  request->folder = folder;
  request->window = report_to;
  request->created_folders = std::move(created_folders);
  win::Trace(__func__, L"extract into " + folder);
  // When the post fails, the unique_ptr still owns the request and frees it on return.
  if (!PostToMainDialog(protocol::kCmdExtract, reinterpret_cast<LPARAM>(request.get()))) return false;
  request.release();  // the main dialog frees it
  return true;
}

void RunSession::ReportRun(const wchar_t* kind, const std::wstring& folder) {
  ZEM_CHECK_THREAD(ui_thread_);
  if (!report_sink_) return;
  report_sink_->report().kind = kind;
  report_sink_->report().folder = folder;
}

void RunSession::ReportStep(const char* phase, const std::wstring& name, StepResult result) {
  ZEM_CHECK_THREAD(ui_thread_);
  if (!report_sink_) return;
  report_sink_->report().NoteStep(name, result);
  // Only the pointer is kept, so the text must outlive the later progress saves, as a string
  // literal does.
  report_phase_ = phase;
  report_sink_->Save(phase);
}

void RunSession::ReportProgress(const protocol::SetupMsg& msg, uint64_t bytes) {
  ZEM_CHECK_THREAD(ui_thread_);
  if (!report_sink_) return;
  RunReport& report = report_sink_->report();
  NoteProgressReport(&report, msg.code, msg.value, msg.text, bytes);
  // The count is tested for file reports only; otherwise other reports arriving while it stands at
  // 0 or 100 would each save again.
  const bool file = msg.code == protocol::kMsgExtractFile && msg.value != 0;
  if (msg.code == protocol::kMsgExtractEnded || (file && report.files_written % 100 == 0)) {
    report_sink_->Save(report_phase_);
  }
}

}  // namespace zem::run
