// The install and removal runs as tables, without the skin engine: each
// row is a kind of run, the reports and clicks that reach it in order, and
// the prompts' answers; it gives what the run did to the machine and the
// quit reason it posted (the program's exit code). The view records and
// answers; the reports reach the run through a window, as a page's window
// hands them over.
#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "run/win/install_run.h"
#include "run/win/removal_run.h"
#include "run/win/run_session.h"
#include "run/win/tray_icon.h"
#include "tests/win/run/recording_machine.h"
#include "tests/win/run/run_test_support.h"
#include "tests/win/ui/test_window.h"

namespace zem::run {
namespace {

using testing::RecordingMachine;
using Actions = std::vector<std::wstring>;
using Quits = std::vector<LPARAM>;

constexpr wchar_t kFolder[] = L"C:\\Program Files\\ZEM";

// A window that hands a run the reports it gets, as a page's window does
// (the run's own reports are sent to it).
class ReportWindow {
 public:
  // Takes the address of the harness's pointer, not a run: the window is created before there is a
  // run, and Attach can set or clear the pointer later without touching the window.
  explicit ReportWindow(PageRun** run) {
    static const wchar_t kClass[] = L"ZemRunTestReportWindow";
    // A function's static is initialised once per process, so the class is registered for the
    // first window and shared by the later ones. Registering the same name again would fail.
    static const bool registered = [] {
      WNDCLASSW wc = {};
      wc.lpfnWndProc = &ReportWindow::Proc;
      wc.hInstance = ::GetModuleHandleW(nullptr);
      wc.lpszClassName = kClass;
      return ::RegisterClassW(&wc) != 0;
    }();
    static_cast<void>(registered);
    // A message-only window: it is never shown and gets no broadcasts, but messages can be sent
    // and posted to it as usual. The user data is set after this call, so messages that arrive
    // during creation find null there.
    window_ = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                                nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(run));
  }
  ~ReportWindow() { ::DestroyWindow(window_); }
  // The destructor destroys the window, so a copy would destroy it a second time.
  ReportWindow(const ReportWindow&) = delete;
  ReportWindow& operator=(const ReportWindow&) = delete;
  HWND hwnd() const { return window_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto** run = reinterpret_cast<PageRun**>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Two nulls are possible: |run| while the window is being created, and |*run| while no run is
    // attached. In both cases the report goes to the default handling and is dropped.
    if (message == setup_msgs::WM_SETUP_MSG && run && *run) {
      (*run)->OnProcessSetupMsg(wparam);
      return 0;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }
  HWND window_ = nullptr;
};

// What the view was asked to show or ask, in order: "progress", "finish",
// "cancel disabled", "cancel prompt", "retry <file>", "failure notice",
// "client prompt", "confirm", "done", "hidden". It answers the prompts as
// the row says.
struct ViewLog {
  std::vector<std::wstring> events;
  // Nothing here fires a timer. A test has to deliver kTimer itself where the real view's timer
  // would have run out.
  unsigned timer_ms = 0;  // the last timer asked for; 0: none pending
  int last_percent = -1;
  void Add(const std::wstring& event) { events.push_back(event); }
  // Looks for presence alone, not for order or count, so a row may name just the events that
  // matter to it.
  bool Has(const std::wstring& event) const {
    for (const std::wstring& e : events) {
      if (e == event) return true;
    }
    return false;
  }
};

// Plays the user as well as the page: what it is told goes to the shared ViewLog, and what it is
// asked is answered from the fields the test fills in before the run begins.
class FakeInstallView : public InstallView {
 public:
  FakeInstallView(ViewLog* log, HWND window) : log_(log), window_(window) {}
  std::deque<CancelAnswer> cancel_answers;
  std::deque<CopyRetryAnswer> retry_answers;
  // Both boxes start unticked. That is why the attended row that ends with the finish click
  // expects shortcuts but neither "startup" nor a launch, while the silent row gets both without
  // any tick.
  bool start_at_boot = false;
  bool start_now = false;
  // Runs while the cancel prompt is open (reports arriving meanwhile).
  std::function<void()> during_cancel_prompt;

  HWND ReportWindow() override { return window_; }
  void ShowProgress(int percent, const std::wstring&) override { log_->last_percent = percent; }
  void StartTimer(unsigned ms) override { log_->timer_ms = ms; }
  void Hide() override { log_->Add(L"hidden"); }
  void ShowPhase(InstallPhase phase) override {
    // Anything other than the finish phase is logged as "progress".
    log_->Add(phase == InstallPhase::kFinish ? L"finish" : L"progress");
  }
  void DisableCancel() override { log_->Add(L"cancel disabled"); }
  bool Ticked(InstallBox box) override { return box == InstallBox::kStartAtBoot ? start_at_boot : start_now; }
  CancelAnswer AskToCancel(bool in_progress, bool* prompt_open) override {
    log_->Add(L"cancel prompt");
    // Set before the callback below, so that reports delivered from inside it find the prompt
    // already open. Outside a run in progress the pointer is not touched.
    if (in_progress) *prompt_open = true;
    if (during_cancel_prompt) during_cancel_prompt();
    // With no answer left the user goes on, so a test that sets none sees the run continue after a
    // cancel click.
    return Next(cancel_answers, CancelAnswer::kGoOn);
  }
  CopyRetryAnswer AskToRetryCopy(const std::wstring& file) override {
    log_->Add(L"retry " + file);
    return Next(retry_answers, CopyRetryAnswer::kRetry);
  }
  void ShowFailureNotice() override { log_->Add(L"failure notice"); }

 private:
  template <typename T>
  static T Next(std::deque<T>& answers, T otherwise) {
    // Each prompt uses up one answer, and once they are gone the default holds for the rest of the
    // run.
    if (answers.empty()) return otherwise;
    T answer = answers.front();
    answers.pop_front();
    return answer;
  }
  ViewLog* log_;
  HWND window_;
};

class FakeRemovalView : public RemovalView {
 public:
  FakeRemovalView(ViewLog* log, HWND window) : log_(log), window_(window) {}
  // One fixed answer instead of a queue: it is given each time the run asks about the client.
  ClientPrompt client_answer = ClientPrompt::kClose;
  bool delete_user_info = false;

  HWND ReportWindow() override { return window_; }
  void ShowProgress(int percent, const std::wstring&) override { log_->last_percent = percent; }
  void StartTimer(unsigned ms) override { log_->timer_ms = ms; }
  void Hide() override { log_->Add(L"hidden"); }
  void ShowPhase(RemovalPhase phase) override {
    log_->Add(phase == RemovalPhase::kConfirm ? L"confirm" : phase == RemovalPhase::kProgress ? L"progress" : L"done");
  }
  bool DeleteUserInfoTicked() override { return delete_user_info; }
  ClientPrompt AskToCloseClient() override {
    log_->Add(L"client prompt");
    return client_answer;
  }

 private:
  ViewLog* log_;
  HWND window_;
};

// One thing that reaches the run: a report (code, value, text), its
// timer, or a click.
struct Event {
  // Only kReport uses the other fields. Happening fills them with zeros and an empty text for the
  // rest.
  enum What { kReport, kTimer, kFinish, kTryNow, kCancel, kClose } what = kReport;
  int code = 0;
  // In the rows 1 reports success and 0 failure: Report(kMsgExtractFile, 0, L"a.dll") is a file
  // that could not be written.
  int value = 1;
  std::wstring text;
};
Event Report(int code, int value = 1, const std::wstring& text = L"") { return {Event::kReport, code, value, text}; }
Event Happening(Event::What what) { return {what, 0, 0, L""}; }
// These are whole events, so a row can list them next to reports. kTimer here is an Event, while
// Event::kTimer is the enumerator it was made from.
const Event kTimer = Happening(Event::kTimer);
const Event kFinishClick = Happening(Event::kFinish);
const Event kTryNowClick = Happening(Event::kTryNow);
const Event kCancelClick = Happening(Event::kCancel);
const Event kTitleBarClose = Happening(Event::kClose);

// A file reported extracted, its end, and the install worker's three
// reports.
const std::vector<Event> kExtraction = {Report(setup_msgs::kMsgExtractStarted),
                                        Report(setup_msgs::kMsgExtractFile, 1, L"a.dll"),
                                        Report(setup_msgs::kMsgExtractEnded)};
// Delivered after kExtraction, these bring a full install to its finish view. A row that needs one
// of them to fail spells out all three instead.
const std::vector<Event> kWorkerReports = {Report(setup_msgs::kMsgRegistryWritten),
                                           Report(setup_msgs::kMsgDllRegistered),
                                           Report(setup_msgs::kMsgShortcutCreated)};

// Lets a row mix the shared lists with single events, which need braces of their own:
// Join({kExtraction, kWorkerReports, {kTimer}}) gives 3 + 3 + 1 = 7 events, in that order.
std::vector<Event> Join(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A run's surroundings: the machine, the session with a main dialog that
// records what the run posts, and the window its reports arrive at.
class RunHarness {
 public:
  explicit RunHarness(RunContext context = RunContext()) : report_window_(&run_) {
    // These three are on by default in the machine. They are switched off before the session gets
    // it, so the rows do not depend on the registry, the folders or an earlier installation of the
    // computer they run on.
    machine.real_folders = false;
    machine.real_registry = false;
    machine.real_earlier_removal = false;
    session = std::make_unique<RunSession>(std::move(context), machine);
    session->SetMainDialog(main_dialog_.hwnd());
  }
  ~RunHarness() {
    // Both steps need the windows and the session, which are still alive in the destructor's body;
    // the members go only after it. Requests that no test asked about are freed here.
    FreeExtractRequests();
    session->tray_icon().Stop();
  }

  // Call it with null before the run is destroyed, because the window looks the run up through
  // this pointer for each report.
  void Attach(PageRun* run) { run_ = run; }
  HWND report_window() const { return report_window_.hwnd(); }

  // Posted quit reasons so far.
  Quits QuitReasons() {
    // Also drains the message queue, so quits that were posted but not yet handled are counted as
    // well.
    FreeExtractRequests();
    Quits reasons;
    for (const auto& m : main_dialog_.Filter(setup_msgs::WM_SETUP_CMD)) {
      if (m.wparam == setup_msgs::kCmdQuit) reasons.push_back(m.lparam);
    }
    return reasons;
  }
  int ExtractRequests() {
    FreeExtractRequests();
    return extract_requests_;
  }

  // Hands |event| to |run| as it arrives in a page.
  template <typename Run>
  int Deliver(Run& run, const Event& event) {
    // For a report the result is the run's own answer, for example 1 for "write it again". A close
    // gives 1 or 0 from DoCloseQuery, and timers and clicks give 0.
    switch (event.what) {
      case Event::kReport: {
        // These three are marked as posted and the other reports as sent, which FeedSetupMsg is
        // told so that it can deliver each in its own way.
        const bool posted = event.code == setup_msgs::kMsgExtractStarted ||
                            event.code == setup_msgs::kMsgExtractEnded ||
                            event.code == setup_msgs::kMsgRegistryRemoved;
        return testing::FeedSetupMsg(&run, posted, event.code, event.value, event.text);
      }
      case Event::kTimer:
        run.OnTimer();
        return 0;
      case Event::kClose:
        return run.DoCloseQuery() ? 1 : 0;
      default:
        // The overload is picked by the run's static type. That is why Deliver is a template: the
        // two kinds of run have different click handlers, which a plain PageRun reference could
        // not tell apart.
        return OnClick(run, event.what);
    }
  }

  // Declared ahead of the session that is built on it, so it is destroyed after the session.
  RecordingMachine machine;
  std::unique_ptr<RunSession> session;

 private:
  static int OnClick(InstallRun& run, Event::What what) {
    if (what == Event::kFinish) run.OnBtnFinish();
    if (what == Event::kTryNow) run.OnBtnTryNow();
    if (what == Event::kCancel) run.OnInstallCancel();
    return 0;
  }
  // A removal has no "try it now", so that click does nothing here.
  static int OnClick(RemovalRun& run, Event::What what) {
    if (what == Event::kFinish) run.OnBtnFinish();
    if (what == Event::kCancel) run.OnCancelClicked();
    return 0;
  }
  // The main dialog frees what it is sent; here the test does.
  void FreeExtractRequests() {
    zem::ui::testing::DrainMessages();
    const auto& all = main_dialog_.messages();
    // counted_ persists between calls, so each message is looked at once. Starting again from the
    // front would delete the same request twice and count it twice.
    for (; counted_ < all.size(); ++counted_) {
      const auto& m = all[counted_];
      if (m.message == setup_msgs::WM_SETUP_CMD && m.wparam == setup_msgs::kCmdExtract) {
        delete reinterpret_cast<setup_msgs::ExtractRequest*>(m.lparam);
        ++extract_requests_;
      }
    }
  }

  PageRun* run_ = nullptr;
  zem::ui::testing::RecordingWindow main_dialog_;
  ReportWindow report_window_;
  size_t counted_ = 0;  // main-dialog messages looked at
  int extract_requests_ = 0;
};

// Each list names a different file, so a recorded action shows which list it came from. The added
// a.dll leaves no action, since it arrives through the extraction.
config::InstallConfig Update() {
  config::InstallConfig config;
  config.mode = L"1";
  config.add_list = {L"a.dll"};
  config.add_count = 1;
  config.unregister_list = {L"old.dll"};
  config.delete_list = {L"gone.txt"};
  config.delete_count = 1;
  config.register_list = {L"new.dll"};
  return config;
}

// In(L"a.dll") is kFolder, a backslash and a.dll, the form in which the machine records a path.
std::wstring In(const std::wstring& name) { return std::wstring(kFolder) + L"\\" + name; }

// The plan of a |kind| run into kFolder, with nothing detected.
InstallPlan PlanInFolder(InstallRunKind kind, const config::InstallConfig& config = {}) {
  InstallChoices choices;
  choices.folder = kFolder;
  return BuildInstallPlan(kind, config, {}, choices);
}

TEST(InstallRunTable, KindReportsAndAnswersGiveActionsAndQuit) {
  // A row is replayed against a harness, view and run of its own. Actions and quit reasons must
  // match exactly, in order and number, so a quit posted twice fails the row; the view's events
  // only have to be present.
  struct Case {
    const char* name;
    InstallRunKind kind;
    std::vector<Event> events;
    std::deque<CancelAnswer> cancel_answers;
    std::deque<CopyRetryAnswer> retry_answers;
    // What the machine was asked for, and the quit reasons posted.
    Actions actions;
    Quits quits;
    // Events the view must have had.
    std::vector<std::wstring> view_events;
    // Applied before the run is made; null leaves the machine's defaults.
    std::function<void(RecordingMachine&)> machine_setup;
  };
  const Actions full_install = {L"runtime", L"worker"};
  // The client's name is written out here, while the machine takes it from product::ClientExeName,
  // so a change of that name fails these rows.
  const std::wstring launch = L"launch " + In(L"ZEM.exe");
  const std::wstring delete_ini = L"delete " + In(L"build.ini");
  // Attended rows end with a click, unattended ones with kTimer in its place. The ending decides
  // the last actions: "finish" makes the shortcuts and deletes the ini file, "try it now" only
  // launches. A handset run makes no shortcuts and deletes before it launches, the other way round
  // from a silent one. An update uses neither runtime nor worker; it unregisters and deletes
  // before it registers. With a record not written the install still reaches its finish view and
  // makes its shortcuts, but posts kQuitPlainClose instead of kQuitFinished.
  const Case cases[] = {
      {"attended, finished", InstallRunKind::kNormal, Join({kExtraction, kWorkerReports, {kFinishClick}}), {}, {},
       {L"runtime", L"worker", L"shortcuts", delete_ini}, {setup_msgs::kQuitFinished},
       {L"progress", L"cancel disabled", L"finish", L"hidden"}, nullptr},
      {"attended, try it now", InstallRunKind::kNormal, Join({kExtraction, kWorkerReports, {kTryNowClick}}), {}, {},
       {L"runtime", L"worker", launch}, {setup_msgs::kQuitFinished}, {L"finish"}, nullptr},
      {"attended, closed on the finish view", InstallRunKind::kNormal,
       Join({kExtraction, kWorkerReports, {kTitleBarClose}}), {}, {},
       {L"runtime", L"worker", L"shortcuts", delete_ini}, {setup_msgs::kQuitFinished}, {L"finish"}, nullptr},
      {"silent, ends by itself", InstallRunKind::kSilent, Join({kExtraction, kWorkerReports, {kTimer}}), {}, {},
       {L"runtime", L"worker", L"shortcuts", L"startup", launch, delete_ini}, {setup_msgs::kQuitFinished},
       {L"finish", L"hidden"}, nullptr},
      {"plug-in, as a silent run", InstallRunKind::kPlugIn, Join({kExtraction, kWorkerReports, {kTimer}}), {}, {},
       {L"runtime", L"worker", L"shortcuts", L"startup", launch, delete_ini}, {setup_msgs::kQuitFinished}, {}, nullptr},
      {"handset", InstallRunKind::kHandset, Join({kExtraction, kWorkerReports, {kTimer}}), {}, {},
       {L"runtime", L"worker", delete_ini, launch}, {setup_msgs::kQuitFinished}, {}, nullptr},
      {"update: its lists around the extraction", InstallRunKind::kIncremental, Join({kExtraction, {kTimer}}), {}, {},
       {L"unregister " + In(L"old.dll"), L"delete " + In(L"gone.txt"), L"register " + In(L"new.dll"), launch},
       {setup_msgs::kQuitFinished}, {L"finish"}, nullptr},
      // Failures end the run with 0 (exit code 1603); nothing after them runs.
      {"attended, the extraction failed", InstallRunKind::kNormal,
       {Report(setup_msgs::kMsgExtractStarted), Report(setup_msgs::kMsgExtractEnded, 0)}, {}, {}, {},
       {setup_msgs::kQuitPlainClose}, {L"failure notice", L"hidden"}, nullptr},
      {"silent, the extraction failed: no notice", InstallRunKind::kSilent,
       {Report(setup_msgs::kMsgExtractStarted), Report(setup_msgs::kMsgExtractEnded, 0)}, {}, {}, {},
       {setup_msgs::kQuitPlainClose}, {L"hidden"}, nullptr},
      {"silent, a file not written: nobody to ask", InstallRunKind::kSilent,
       {Report(setup_msgs::kMsgExtractStarted), Report(setup_msgs::kMsgExtractFile, 0, L"a.dll"),
        Report(setup_msgs::kMsgExtractEnded)},
       {}, {}, {}, {setup_msgs::kQuitPlainClose}, {L"hidden"}, nullptr},
      {"attended, a file written again", InstallRunKind::kNormal,
       Join({{Report(setup_msgs::kMsgExtractStarted), Report(setup_msgs::kMsgExtractFile, 0, L"a.dll")},
             kExtraction, kWorkerReports, {kFinishClick}}),
       {}, {CopyRetryAnswer::kRetry}, {L"runtime", L"worker", L"shortcuts", delete_ini},
       {setup_msgs::kQuitFinished}, {L"retry a.dll"}, nullptr},
      {"attended, a file given up: unfinished, nothing registered", InstallRunKind::kNormal,
       {Report(setup_msgs::kMsgExtractStarted), Report(setup_msgs::kMsgExtractFile, 0, L"a.dll"),
        Report(setup_msgs::kMsgExtractFile, 0, L"b.dll"), Report(setup_msgs::kMsgExtractEnded), kTimer},
       {}, {CopyRetryAnswer::kGiveUp}, {}, {setup_msgs::kQuitAbandoned}, {L"retry a.dll", L"hidden"}, nullptr},
      {"a record not written: finished, yet 1603", InstallRunKind::kNormal,
       Join({kExtraction, {Report(setup_msgs::kMsgRegistryWritten, 0)}, {Report(setup_msgs::kMsgDllRegistered)},
             {Report(setup_msgs::kMsgShortcutCreated)}, {kFinishClick}}),
       {}, {}, {L"runtime", L"worker", L"shortcuts", delete_ini}, {setup_msgs::kQuitPlainClose}, {L"finish"}, nullptr},
      {"the runtime cannot start", InstallRunKind::kSilent, kExtraction, {}, {}, {L"runtime"},
       {setup_msgs::kQuitPlainClose}, {L"hidden"}, [](RecordingMachine& m) { m.runtime_fails = true; }},
      {"the install worker cannot start", InstallRunKind::kNormal, kExtraction, {}, {}, {L"runtime", L"worker"},
       {setup_msgs::kQuitPlainClose}, {L"failure notice"}, [](RecordingMachine& m) { m.worker_fails = true; }},
      // The user's cancel.
      {"cancelled during the extraction", InstallRunKind::kNormal,
       {Report(setup_msgs::kMsgExtractStarted), kCancelClick, Report(setup_msgs::kMsgExtractEnded)},
       {CancelAnswer::kConfirmed}, {}, {}, {setup_msgs::kQuitAbandoned}, {L"cancel prompt", L"hidden"}, nullptr},
      {"cancel declined: the run goes on", InstallRunKind::kNormal,
       Join({{Report(setup_msgs::kMsgExtractStarted), kCancelClick}, kExtraction, kWorkerReports, {kFinishClick}}),
       {CancelAnswer::kGoOn}, {}, {L"runtime", L"worker", L"shortcuts", delete_ini}, {setup_msgs::kQuitFinished},
       {L"cancel prompt", L"finish"}, nullptr},
      {"the cancel prompt cannot open: the close fails the run", InstallRunKind::kNormal,
       {Report(setup_msgs::kMsgExtractStarted), kTitleBarClose}, {CancelAnswer::kNoPrompt}, {}, {},
       {setup_msgs::kQuitPlainClose}, {L"cancel prompt"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunContext context;
    // Only the update row needs lists. The config has to be in the context now, because the
    // context is moved into the session next.
    context.install_config = c.kind == InstallRunKind::kIncremental ? Update() : config::InstallConfig();
    RunHarness harness(std::move(context));
    if (c.machine_setup) c.machine_setup(harness.machine);
    ViewLog log;
    FakeInstallView view(&log, harness.report_window());
    view.cancel_answers = c.cancel_answers;
    view.retry_answers = c.retry_answers;
    win::CriticalSection lock;
    {
      // The inner block destroys the run before the view, the lock and the harness it was given.
      InstallRun run(*harness.session, view, lock);
      harness.Attach(&run);
      // The config is read back from the session, since |context| has been moved from. The plan
      // has to be set before Begin starts on it.
      run.SetPlan(PlanInFolder(c.kind, harness.session->context().install_config));
      run.Begin();
      // In each row Begin alone must have asked for the extraction, once, before any report
      // arrives.
      EXPECT_EQ(harness.ExtractRequests(), 1);
      for (const Event& event : c.events) harness.Deliver(run, event);
      EXPECT_EQ(harness.machine.actions, c.actions);
      EXPECT_EQ(harness.QuitReasons(), c.quits);
      for (const std::wstring& event : c.view_events) EXPECT_TRUE(log.Has(event)) << zem::WideToUtf8(event);
      // Detached while the run still exists: a report that reaches the window later finds null
      // instead of a destroyed run.
      harness.Attach(nullptr);
    }
  }
}

// A file that cannot be written while the cancel prompt is open is written
// again once the user goes on, and a completion that arrives meanwhile is
// acted on then: the run never stops short of its end.
TEST(InstallRunTable, ReportsDuringTheCancelPromptAreKeptForLater) {
  RunHarness harness;
  ViewLog log;
  FakeInstallView view(&log, harness.report_window());
  win::CriticalSection lock;
  InstallRun run(*harness.session, view, lock);
  harness.Attach(&run);
  // Stays -1 if the prompt never opens, so the check for 1 below also proves that the callback
  // ran.
  int handled_while_open = -1;
  // Runs inside AskToCancel, so these deliveries are nested in the one for the cancel click, as
  // when a page's prompt handles messages while it is open.
  view.during_cancel_prompt = [&] {
    handled_while_open = harness.Deliver(run, Report(setup_msgs::kMsgExtractFile, 0, L"busy.dll"));
    harness.Deliver(run, Report(setup_msgs::kMsgExtractEnded));
    EXPECT_TRUE(harness.machine.actions.empty()) << "acted on while the prompt was open";
  };
  run.SetPlan(PlanInFolder(InstallRunKind::kNormal));
  run.Begin();
  harness.Deliver(run, Report(setup_msgs::kMsgExtractStarted));
  // No cancel answer is queued, so the prompt ends with "go on". The completion held back
  // meanwhile is acted on before this call returns.
  harness.Deliver(run, kCancelClick);
  EXPECT_EQ(handled_while_open, 1);  // "write it again"
  EXPECT_FALSE(log.Has(L"retry busy.dll"));
  // The same two actions as after an ordinary extraction: the held completion was neither lost nor
  // acted on twice.
  EXPECT_EQ(harness.machine.actions, (Actions{L"runtime", L"worker"}));
  // The worker's reports have not been delivered, so the run must still be waiting, neither
  // finished nor failed.
  EXPECT_TRUE(harness.QuitReasons().empty());
  harness.Attach(nullptr);
}

// A plan that lists a step where its page cannot apply it fails the run
// instead of skipping the step.
TEST(InstallRunTable, AStepOutOfItsPlaceFailsTheRun) {
  RunHarness harness;
  ViewLog log;
  FakeInstallView view(&log, harness.report_window());
  win::CriticalSection lock;
  InstallRun run(*harness.session, view, lock);
  harness.Attach(&run);
  InstallPlan plan = PlanInFolder(InstallRunKind::kSilent);
  PlannedStep misplaced;
  misplaced.step = InstallStep::kConfirmProduct;  // the welcome page's
  // Put at the end, so the steps before it are applied first. The runtime and the worker are
  // therefore on record when the run meets this step and fails.
  plan.steps.push_back(misplaced);
  run.SetPlan(plan);
  run.Begin();
  for (const Event& event : kExtraction) harness.Deliver(run, event);
  EXPECT_EQ(harness.machine.actions, (Actions{L"runtime", L"worker"}));
  EXPECT_EQ(harness.QuitReasons(), Quits{setup_msgs::kQuitPlainClose});
  harness.Attach(nullptr);
}

TEST(RemovalRunTable, KindClientAndReportsGiveTheWorkersJobAndQuit) {
  // The three flags after |quits| describe the job the worker should get. They are compared only
  // in rows whose last action is "worker"; in the others they have no effect.
  struct Case {
    const char* name;
    RemovalRunKind kind;
    bool client_running;
    ClientPrompt client_answer;
    bool recorded_elsewhere;
    bool profile_ticked;
    bool worker_fails;
    std::vector<Event> events;  // after the confirm (or the start by itself)
    Actions actions;
    Quits quits;
    // The worker's job: removes the profile, the links and records, and
    // skips the unregistration.
    bool profile, links_and_registry, skip_unregistration;
  };
  const std::vector<Event> reports = {Report(setup_msgs::kMsgFileRemoved, 1, L"a"),
                                      Report(setup_msgs::kMsgRegistryRemoved)};
  // Rows that start the worker deliver kTimer ahead of the reports; in the unattended ones a
  // second kTimer replaces the finish click. The silent row sets kKeep and ticks the profile box,
  // yet expects the client ended and the profile kept, so neither answer may count there. The row
  // for another folder ticks the box too and also expects the profile kept.
  const Case cases[] = {
      {"confirmed, profile kept", RemovalRunKind::kAttended, false, ClientPrompt::kClose, false, false, false,
       Join({{kTimer}, reports, {kFinishClick}}), {L"worker"}, {setup_msgs::kQuitFinished}, false, true, false},
      {"confirmed, profile deleted", RemovalRunKind::kAttended, false, ClientPrompt::kClose, false, true, false,
       Join({{kTimer}, reports, {kFinishClick}}), {L"worker"}, {setup_msgs::kQuitUninstalledWithData}, true, true,
       false},
      {"client closed with the user's leave", RemovalRunKind::kAttended, true, ClientPrompt::kClose, false, false,
       false, Join({{kTimer}, reports, {kFinishClick}}), {L"end client", L"worker"}, {setup_msgs::kQuitFinished},
       false, true, false},
      {"client kept: abandoned", RemovalRunKind::kAttended, true, ClientPrompt::kKeep, false, false, false, {}, {},
       {setup_msgs::kQuitAbandoned}, false, true, false},
      {"client prompt cannot open: nothing happens", RemovalRunKind::kAttended, true, ClientPrompt::kNoPrompt, false,
       false, false, {}, {}, {}, false, true, false},
      {"silent: client closed unasked, ends by itself", RemovalRunKind::kSilent, true, ClientPrompt::kKeep, false,
       true, false, Join({{kTimer}, reports, {kTimer}}), {L"end client", L"worker"}, {setup_msgs::kQuitFinished},
       false, true, false},
      {"another folder: unattended, links and records kept", RemovalRunKind::kAttended, false, ClientPrompt::kClose,
       true, true, false, Join({{kTimer}, reports, {kTimer}}), {L"worker"}, {setup_msgs::kQuitFinished}, false,
       false, true},
      {"the worker cannot start", RemovalRunKind::kAttended, false, ClientPrompt::kClose, false, false, true,
       {kTimer}, {L"worker"}, {setup_msgs::kQuitPlainClose}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunContext context;
    context.uninstall_folder = L"D:\\ZEM";
    RunHarness harness(std::move(context));
    // The matching value differs from the uninstall folder in case and by a trailing backslash,
    // and must still count as the same folder. Only the other value makes the removal one of
    // another folder.
    harness.machine.recorded_folder = c.recorded_elsewhere ? L"E:\\Other" : L"d:\\zem\\";
    harness.machine.client_running = c.client_running;
    harness.machine.worker_fails = c.worker_fails;
    ViewLog log;
    FakeRemovalView view(&log, harness.report_window());
    view.client_answer = c.client_answer;
    view.delete_user_info = c.profile_ticked;
    win::CriticalSection lock;
    {
      RemovalRun run(*harness.session, view, lock);
      harness.Attach(&run);
      run.Begin(c.kind);
      // The plan exists once Begin has returned. A run that starts by itself must not get the
      // click as well, so only the others are confirmed here.
      if (!run.plan().starts_by_itself) run.OnBtnStartUninstall();
      for (const Event& event : c.events) harness.Deliver(run, event);
      EXPECT_EQ(harness.machine.actions, c.actions);
      EXPECT_EQ(harness.QuitReasons(), c.quits);
      // Without a worker start the machine's job is still the default one and says nothing about
      // the run. The row whose worker cannot start is checked too, because the machine keeps the
      // job before it refuses.
      if (!c.actions.empty() && c.actions.back() == L"worker") {
        const UninstallWorkerJob& job = harness.machine.uninstall_job;
        // The worker must report to the view's window, since that is where the run receives its
        // reports.
        EXPECT_EQ(job.report_to, harness.report_window());
        // The folder comes from the context as given, not in the spelling of the recorded one.
        EXPECT_EQ(job.folder, L"D:\\ZEM");
        EXPECT_EQ(job.remove_profile, c.profile);
        EXPECT_EQ(job.remove_shortcuts_and_registry, c.links_and_registry);
        EXPECT_EQ(job.skip_unregistration, c.skip_unregistration);
      }
      harness.Attach(nullptr);
    }
  }
}

}  // namespace
}  // namespace zem::run
