// zempack.exe: pack and extract run through CCompressDir on its worker
// thread. The main thread pumps messages for a message-only window that
// receives the worker's WM_SETUP_MSG reports (posted and sent), hands them
// to the shared ReportSink (printing, retry answers, progress bar) and
// carries out the pause the sink asks for: Pause, a timer, Resume, as the
// main dialog does with commands 118 and 119. Every worker pauses on an
// unnamed event of its own, so running zempack beside an installer paused at
// its cancel prompt never resumes that installer.
#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/win/setup_messages.h"
#include "base/file_system.h"
#include "base/utf.h"
#include "workers/compress_dir.h"
#include "tools/zempack/zempack_cli.h"

namespace zem::zempack {

namespace {

constexpr wchar_t kWindowClass[] = L"ZempackReportWindow";
constexpr UINT_PTR kResumeTimer = 1;

struct RunContext {
  ReportSink* sink;
  workers::CCompressDir* worker;
  bool pause_timer = false;
};

LRESULT CALLBACK ReportWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* context = reinterpret_cast<RunContext*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case protocol::WM_SETUP_MSG: {
      protocol::ReceivedSetupMsg record(wparam);
      if (context && record) {
        int32_t handled = context->sink->OnReport(record->code, record->value, record->text);
        if (record->code == protocol::kMsgExtractFile) record->handled = handled;
        if (context->sink->TakePauseRequest()) {
          context->worker->Pause();
          context->pause_timer = ::SetTimer(hwnd, kResumeTimer,
                                            static_cast<UINT>(context->sink->pause_ms()),
                                            nullptr) != 0;
          if (!context->pause_timer) context->worker->Resume();
        }
      }
      return 0;
    }
    case WM_TIMER:
      if (wparam == kResumeTimer && context) {
        ::KillTimer(hwnd, kResumeTimer);
        context->pause_timer = false;
        context->worker->Resume();
      }
      return 0;
    default: return ::DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

void DispatchPending() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// A unique temporary contents file, removed when it goes out of scope.
class TempContentsFile {
 public:
  TempContentsFile() {
    // No temporary folder: no file (GetTempFileNameW would take an empty
    // folder as the current one).
    const std::wstring folder = TempFolder();
    wchar_t name[MAX_PATH] = {};
    if (!folder.empty() && ::GetTempFileNameW(folder.c_str(), L"zpk", 0, name) != 0) path_ = name;
  }
  ~TempContentsFile() {
    if (!path_.empty() && PathExists(path_)) DiscardScratchFile(path_);
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// Runs one worker job: |start| starts it reporting to the window; the
// messages are pumped until the thread has ended and every report is in.
// False when the window or the thread could not be made.
template <typename StartFn>
bool RunWorker(ReportSink& sink, workers::CCompressDir& worker, StartFn start) {
  static const bool registered = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &ReportWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    return ::RegisterClassW(&wc) != 0;
  }();
  if (!registered) return false;
  win::ScopedWindow window(::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                             nullptr, ::GetModuleHandleW(nullptr), nullptr));
  if (!window.IsValid()) return false;
  RunContext context{&sink, &worker};
  ::SetWindowLongPtrW(window.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&context));
  if (start(window.Get()) != workers::CBaseThread::kOk) return false;
  while (worker.IsRunning()) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    DispatchPending();
  }
  static_cast<void>(worker.WaitForEnd(INFINITE));  // never times out
  DispatchPending();  // the end report is posted before the thread ends
  if (context.pause_timer) ::KillTimer(window.Get(), kResumeTimer);
  ::SetWindowLongPtrW(window.Get(), GWLP_USERDATA, 0);
  return true;
}

}  // namespace

package::PackOutcome RunPack(const std::wstring& source, const std::wstring& catalog_path,
                             const std::wstring& data_path, ReportSink& sink) {
  package::PackOutcome outcome;
  TempContentsFile temp;
  if (temp.path().empty()) {
    outcome.error = "cannot create a temporary file";
    return outcome;
  }
  workers::CCompressDir worker;
  worker.SetTempFile(temp.path());
  worker.SetPackMemoryBudget(sink.memory_budget());
  worker.SetPackExactFilterChoice(sink.exact_filter_choice());
  if (!RunWorker(sink, worker, [&](HWND window) {
        return worker.StartPack(source, catalog_path, data_path, window);
      })) {
    outcome.error = "cannot start the worker thread";
    return outcome;
  }
  return worker.LastPack();
}

package::ExtractOutcome RunExtract(const std::string& catalog_text, const std::string& data,
                                   const std::wstring& destination, ReportSink& sink) {
  package::ExtractOutcome outcome;
  outcome.status = package::ExtractStatus::kContentsUnreadable;
  TempContentsFile temp;
  if (temp.path().empty()) {
    outcome.error = "cannot create a temporary file";
    return outcome;
  }
  workers::CCompressDir worker;
  worker.SetTempFile(temp.path());
  if (!RunWorker(sink, worker, [&](HWND window) {
        return worker.StartExtract(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                   catalog_text, destination, window);
      })) {
    outcome.error = "cannot start the worker thread";
    return outcome;
  }
  return worker.LastExtract();
}

}  // namespace zem::zempack

namespace {

struct LocalFreeDeleter {
  void operator()(LPWSTR* argv) const { ::LocalFree(argv); }
};

}  // namespace

int main() {
  int argc = 0;
  std::unique_ptr<LPWSTR, LocalFreeDeleter> argv(::CommandLineToArgvW(::GetCommandLineW(), &argc));
  std::vector<std::string> args;
  for (int i = 1; argv && i < argc; ++i) args.push_back(zem::WideToUtf8(argv.get()[i]));
  return zem::zempack::Main(args);
}
