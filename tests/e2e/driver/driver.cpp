/*
 * Runs the steps of an end-to-end test script against a Windows program, driving it through its
 * windows, controls and accessible objects. A step name is looked up in one table, which gives the
 * word limits, the allowed options and the member function to call; Check tests a step against
 * that table without acting, and Run echoes the step and carries it out. State passes from step to
 * step: a start step stores the child process and drops the current window, a window step picks a
 * new one, and later steps act on it. Waiting for windows, controls, processes, files or
 * accessible values goes through PollUntil, with the step's own timeout= or the default. A step
 * that fails returns false and leaves its reason in |error|.
 */
#include "tests/e2e/driver/driver.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <vector>

#include "base/utf.h"
#include "tests/e2e/driver/accessible_tree.h"
#include "tests/e2e/driver/control_input.h"
#include "tests/e2e/driver/process_list.h"
#include "tests/e2e/driver/window_search.h"

namespace zem::e2e {

// One row of the step table in FindKind. The two limits count the plain words that remain after
// the options were taken out.
struct Driver::StepKind {
  const wchar_t* name;
  size_t min_args;
  size_t max_args;  // kAnyCount: no limit
  // Keys that SortWords is told to treat as options. The start steps are split by SortStartWords
  // instead, which does not read this list.
  std::vector<std::wstring> options;
  // Handlers index words.args without testing its size, so min_args must cover what the handler
  // reads, and a step has to pass Check before Run.
  bool (Driver::*run)(const StepWords&, std::wstring*);
  const wchar_t* usage;
};

namespace {

// The largest size_t, so the test "size > max_args" can never be true for such a row.
constexpr size_t kAnyCount = static_cast<size_t>(-1);

// Reads the whole text as decimal or 0x hex and leaves |value| alone on failure. "0x1F" gives 31,
// "010" gives 10 (not octal) and "12ms" fails. A sign is accepted and numbers too large are
// clamped to the long long limits, so callers that need a range must test it themselves.
bool ParseNumber(const std::wstring& text, long long* value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  // The size test sends a bare "0x" to base 10, where parsing stops at the x and the text is
  // refused.
  int base = text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X') ? 16 : 10;
  long long v = std::wcstoll(text.c_str(), &end, base);
  // |end| is where parsing stopped; anything but the terminator there means trailing characters.
  if (!end || *end) return false;
  *value = v;
  return true;
}

// Calls |done| every |poll_ms| until it returns true or |timeout_ms|
// passed (it is always called once more at the end); the last answer.
bool PollUntil(DWORD timeout_ms, DWORD poll_ms, const std::function<bool()>& done) {
  // The 64-bit tick count does not wrap in practice, and adding a DWORD to it cannot overflow, so
  // a plain comparison is enough.
  ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  while (true) {
    if (done()) return true;
    // The extra call catches a change made between the last test and the deadline. With a timeout
    // of 0, |done| is called up to twice without sleeping. The sleep is not shortened near the
    // end: with 100 ms and a poll of 30 the tests fall at about 0, 30, 60, 90 and 120 ms.
    if (::GetTickCount64() >= deadline) return done();
    ::Sleep(poll_ms);
  }
}

// Raw ticks, which mean something only as a difference divided by the counter frequency; DoElapsed
// does that.
long long PerformanceCounter() {
  LARGE_INTEGER now = {};
  ::QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// For messages only: quotes inside the text are not escaped.
std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// Check and Run both ask this, so that a step is split the same way when it is tested and when it
// is run.
bool IsStart(const std::wstring& name) { return name == L"start" || name == L"start-line"; }

// "start" and "start-line" take options only before the program: the
// program's own arguments may hold '='.
StepWords SortStartWords(const std::vector<std::wstring>& words) {
  StepWords sorted;
  size_t i = 0;
  // rfind with position 0 is a prefix test. Words are taken until the first that does not begin
  // with dir=, and a repeated dir= replaces the one before. "dir=C:\a app.exe x=1" gives the
  // folder C:\a and the arguments app.exe and x=1.
  for (; i < words.size() && words[i].rfind(L"dir=", 0) == 0; ++i) sorted.options[L"dir"] = words[i].substr(4);
  sorted.args.assign(words.begin() + i, words.end());
  return sorted;
}


// What the accessibility steps look for among the current window's
// accessible objects (the window's own object included).
struct AccQuery {
  // A null pointer means no condition on that text. The pointers lead into the StepWords the query
  // was parsed from, so those words must outlive the query.
  const std::wstring* name = nullptr;
  const std::wstring* name_has = nullptr;
  const std::wstring* value = nullptr;
  const std::wstring* value_has = nullptr;
  // Kept apart from |role| so that no role value has to stand for "not asked".
  bool has_role = false;
  LONG role = 0;
  LONG state_set = 0;    // bits that must be set
  LONG state_clear = 0;  // bits that must be clear
};

// Returns a pointer into |words|, or null when the option was not given. An option given with
// empty text is not null and does count as a condition.
const std::wstring* Option(const StepWords& words, const wchar_t* key) {
  auto it = words.options.find(key);
  return it == words.options.end() ? nullptr : &it->second;
}

// Turns the options of an accessibility step into a query. Check calls it just for the error; the
// handlers call it again for the result. The timeout= option is left to Timeout.
bool ParseAccQuery(const StepWords& words, AccQuery* query, std::wstring* error) {
  query->name = Option(words, L"name");
  query->name_has = Option(words, L"name-has");
  query->value = Option(words, L"value");
  query->value_has = Option(words, L"value-has");
  if (const std::wstring* role = Option(words, L"role")) {
    if (!RoleByWord(*role, &query->role)) {
      *error = L"unknown role " + Quoted(*role) +
               L" (dialog, tooltip, button, checkbox, text, edit, progress, link, graphic, group)";
      return false;
    }
    query->has_role = true;
  }
  if (const std::wstring* states = Option(words, L"state")) {
    size_t start = 0;
    // Splits at commas. For "focused,-checked" the first turn takes "focused" into state_set, then
    // start is 8 and "-checked" loses its minus and goes into state_clear. The <= gives an empty
    // option, or the end after a trailing comma, one turn with an empty word.
    while (start <= states->size()) {
      size_t comma = states->find(L',', start);
      std::wstring word = states->substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
      bool clear = !word.empty() && word[0] == L'-';
      if (clear) word.erase(0, 1);
      LONG bit = 0;
      if (!StateByWord(word, &bit)) {
        *error = L"unknown state " + Quoted(word) +
                 L" (focused, checked, unavailable, invisible, focusable, default, readonly, linked; -S: not S)";
        return false;
      }
      (clear ? query->state_clear : query->state_set) |= bit;
      if (comma == std::wstring::npos) break;
      start = comma + 1;
    }
  }
  return true;
}

// The conditions given must hold together, and a query without conditions matches any object.
// Texts are compared case-sensitively.
bool Matches(const AccessibleItem& item, const AccQuery& query) {
  if (query.name && item.name != *query.name) return false;
  if (query.name_has && item.name.find(*query.name_has) == std::wstring::npos) return false;
  if (query.value && item.value != *query.value) return false;
  if (query.value_has && item.value.find(*query.value_has) == std::wstring::npos) return false;
  if (query.has_role && item.role != query.role) return false;
  // Here the whole set of wanted bits must be present, while in the next test a single forbidden
  // bit is enough to reject the object.
  if ((item.state & query.state_set) != query.state_set) return false;
  if (item.state & query.state_clear) return false;
  return true;
}

// The roles the skin windows give; anything else is a control a screen
// reader cannot tell the purpose of.
bool IsKnownRole(LONG role) {
  switch (role) {
    case ROLE_SYSTEM_DIALOG: case ROLE_SYSTEM_TOOLTIP: case ROLE_SYSTEM_PUSHBUTTON: case ROLE_SYSTEM_CHECKBUTTON:
    case ROLE_SYSTEM_STATICTEXT: case ROLE_SYSTEM_TEXT: case ROLE_SYSTEM_PROGRESSBAR: case ROLE_SYSTEM_LINK:
    case ROLE_SYSTEM_GRAPHIC: case ROLE_SYSTEM_GROUPING:
      return true;
    default:
      return false;
  }
}

// The leading number of a value such as "42%"; -1 when there is none.
int PercentOf(const std::wstring& value) {
  // The first character must be a digit, so "-5" or " 42%" count as no number and -1 cannot be
  // mistaken for a reading. _wtoi then stops at the first character that does not belong: "42%"
  // gives 42.
  if (value.empty() || !std::iswdigit(value[0])) return -1;
  return _wtoi(value.c_str());
}

// The depth passed to ReadAccessibleTree. The accessibility steps share it, so what acc-list
// prints is read to the same depth as what the others search.
constexpr int kAccDepth = 4;
}  // namespace

// Finds the row by exact, case-sensitive name, or returns null. The table is static, so the
// pointer stays valid after the call. A new step needs a row here, with limits that fit what its
// handler reads from args.
const Driver::StepKind* Driver::FindKind(const std::wstring& name) {
  // Must stand before kKinds, whose rows copy it when the table is built on the first call.
  static const std::vector<std::wstring> kAccOptions = {L"name",  L"name-has",  L"role",   L"state",
                                                        L"value", L"value-has", L"timeout"};
  static const StepKind kKinds[] = {
      {L"timeout", 1, 1, {}, &Driver::DoTimeout, L"timeout MS"},
      {L"poll", 1, 1, {}, &Driver::DoPoll, L"poll MS"},
      {L"start", 1, kAnyCount, {L"dir"}, &Driver::DoStart, L"start [dir=FOLDER] PROGRAM [ARG...]"},
      {L"start-line", 2, 2, {L"dir"}, &Driver::DoStartLine, L"start-line [dir=FOLDER] PROGRAM TAIL"},
      {L"window", 0, 0, {L"title", L"title-has", L"class", L"control", L"process", L"visible", L"timeout"},
       &Driver::DoWindow,
       L"window [title=T] [title-has=T] [class=C] [control=ID] [process=started|any|IMAGE] [visible=yes|no|any] "
       L"[timeout=MS]"},
      {L"window-gone", 0, 0, {L"timeout"}, &Driver::DoWindowGone, L"window-gone [timeout=MS]"},
      {L"window-stays", 1, 1, {}, &Driver::DoWindowStays, L"window-stays MS"},
      {L"windows", 0, 0, {}, &Driver::DoWindows, L"windows"},
      {L"controls", 0, 0, {}, &Driver::DoControls, L"controls"},
      {L"click", 1, 1, {}, &Driver::DoClick, L"click ID"},
      {L"post-click", 1, 1, {}, &Driver::DoPostClick, L"post-click ID"},
      {L"press", 1, 1, {}, &Driver::DoPress, L"press ID"},
      {L"tick", 1, 1, {L"timeout"}, &Driver::DoTick, L"tick ID [timeout=MS]"},
      {L"untick", 1, 1, {L"timeout"}, &Driver::DoUntick, L"untick ID [timeout=MS]"},
      {L"checked", 2, 2, {L"timeout"}, &Driver::DoChecked, L"checked ID yes|no [timeout=MS]"},
      {L"text", 2, 2, {L"timeout"}, &Driver::DoText, L"text ID SUBSTRING [timeout=MS]"},
      {L"set-text", 2, 2, {}, &Driver::DoSetText, L"set-text ID TEXT"},
      {L"wait-control", 2, 2, {L"timeout"}, &Driver::DoWaitControl,
       L"wait-control ID visible|hidden|enabled|disabled|present|absent [timeout=MS]"},
      {L"key", 1, 1, {}, &Driver::DoKey, L"key NAME"},
      {L"post-key", 1, 2, {}, &Driver::DoPostKey, L"post-key NAME [ID]"},
      {L"close", 0, 0, {}, &Driver::DoClose, L"close"},
      {L"exit", 1, 1, {L"timeout"}, &Driver::DoExit, L"exit CODE|any [timeout=MS]"},
      {L"wait-gone", 1, 1, {L"timeout"}, &Driver::DoWaitGone, L"wait-gone IMAGE [timeout=MS]"},
      {L"wait-process", 1, 1, {L"timeout"}, &Driver::DoWaitProcess, L"wait-process IMAGE [timeout=MS]"},
      {L"file-has", 2, 2, {L"timeout"}, &Driver::DoFileHas, L"file-has FILE TEXT [timeout=MS]"},
      {L"sleep", 1, 1, {}, &Driver::DoSleep, L"sleep MS"},
      {L"elapsed", 0, 1, {}, &Driver::DoElapsed, L"elapsed [LABEL]"},
      {L"hold", 1, 1, {}, &Driver::DoHold, L"hold FILE"},
      {L"release", 0, 0, {}, &Driver::DoRelease, L"release"},
      {L"acc-list", 0, 0, {}, &Driver::DoAccList, L"acc-list"},
      {L"acc-named", 0, 0, {}, &Driver::DoAccNamed, L"acc-named"},
      {L"acc-wait", 0, 0, kAccOptions, &Driver::DoAccWait,
       L"acc-wait [name=T] [name-has=T] [role=R] [state=S,-S,...] [value=V] [value-has=T] [timeout=MS]"},
      {L"acc-do", 0, 0, kAccOptions, &Driver::DoAccDo,
       L"acc-do [name=T] [name-has=T] [role=R] [state=S,-S,...] [timeout=MS]"},
      {L"acc-rises", 0, 0, kAccOptions, &Driver::DoAccRises,
       L"acc-rises [name=T] [name-has=T] [role=R] [timeout=MS]"},
  };
  for (const StepKind& kind : kKinds) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

Driver::Driver(std::FILE* out) : out_(out) {}

// Tests the name, the word count, timeout= and the accessibility options without touching a
// process or window, so a script can be checked before anything starts. Other argument values are
// left to the handlers: "sleep abc" passes here and fails when run.
bool Driver::Check(const Step& step, std::wstring* error) {
  const StepKind* kind = FindKind(step.name);
  if (!kind) {
    *error = L"unknown step " + Quoted(step.name);
    return false;
  }
  // Split exactly as in Run; otherwise the counts tested here would not be the ones the handler
  // gets.
  StepWords words = IsStart(step.name) ? SortStartWords(step.words) : SortWords(step.words, kind->options);
  if (words.args.size() < kind->min_args || words.args.size() > kind->max_args) {
    *error = L"usage: " + std::wstring(kind->usage);
    return false;
  }
  auto it = words.options.find(L"timeout");
  long long value = 0;
  // Refuses text that is not a number and negative values. The upper limit is applied by Timeout
  // when the step runs.
  if (it != words.options.end() && (!ParseNumber(it->second, &value) || value < 0)) {
    *error = L"timeout= needs milliseconds";
    return false;
  }
  AccQuery query;
  // The query is thrown away, since it points into the local |words|. For acc-list and acc-named,
  // which take no options, it stays empty.
  if (step.name.rfind(L"acc-", 0) == 0 && !ParseAccQuery(words, &query, error)) return false;
  return true;
}

// Carries out one step. It tests the name again but not the word count, so Check must have
// accepted the step first.
bool Driver::Run(const Step& step, std::wstring* error) {
  const StepKind* kind = FindKind(step.name);
  if (!kind) {
    *error = L"unknown step " + Quoted(step.name);
    return false;
  }
  // Echoed before the step acts, so when a step blocks or fails the last echoed line tells which
  // one it was.
  Print(L"zemdrive: [" + std::to_wstring(step.number) + L"] " + step.line);
  StepWords words = IsStart(step.name) ? SortStartWords(step.words) : SortWords(step.words, kind->options);
  return (this->*(kind->run))(words, error);
}

// Writes one line as UTF-8 and flushes it at once, so a reader of the stream sees progress as it
// happens and a sudden end loses no finished line.
void Driver::Print(const std::wstring& line) {
  std::string text = WideToUtf8(line + L"\n");
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

void Driver::PrintWindows() {
  for (const WindowInfo& info : ListTopLevelWindows()) Print(L"  " + FormatWindowInfo(info));
}

// The default is stored first, so a step without timeout= succeeds with it. The limit 0x7FFFFFFF
// keeps the value inside a DWORD and away from INFINITE (0xFFFFFFFF), which Win32 waits take as
// "no timeout".
bool Driver::Timeout(const StepWords& words, DWORD* timeout_ms, std::wstring* error) const {
  *timeout_ms = default_timeout_ms_;
  auto it = words.options.find(L"timeout");
  if (it == words.options.end()) return true;
  long long value = 0;
  if (!ParseNumber(it->second, &value) || value < 0 || value > 0x7FFFFFFF) {
    *error = L"timeout= needs milliseconds";
    return false;
  }
  *timeout_ms = static_cast<DWORD>(value);
  return true;
}

// Tells apart a window that was never picked and one that has been destroyed since. A window that
// is merely hidden passes.
bool Driver::NeedWindow(std::wstring* error) const {
  if (!window_) {
    *error = L"no current window (a window step comes first)";
    return false;
  }
  if (!::IsWindow(window_)) {
    *error = L"the current window (" + window_name_ + L") is gone";
    return false;
  }
  return true;
}

// Looks the control up anew for each step, so no control handle is kept between steps. IDs may be
// hex: "0x3E9" finds control 1001. |control| is to be used only when this returns true.
bool Driver::CurrentControl(const std::wstring& id_text, HWND* control, std::wstring* error) const {
  long long id = 0;
  if (!ParseNumber(id_text, &id)) {
    *error = L"control ID " + Quoted(id_text) + L" is not a number";
    return false;
  }
  if (!NeedWindow(error)) return false;
  *control = FindControl(window_, static_cast<int>(id));
  if (!*control) {
    *error = L"no control " + id_text + L" in the current window (" + window_name_ + L")";
    return false;
  }
  return true;
}

// Sets the default for later steps without a timeout= of their own. 0 is allowed and makes
// PollUntil test without sleeping.
bool Driver::DoTimeout(const StepWords& words, std::wstring* error) {
  long long value = 0;
  if (!ParseNumber(words.args[0], &value) || value < 0 || value > 0x7FFFFFFF) {
    *error = L"timeout needs milliseconds";
    return false;
  }
  default_timeout_ms_ = static_cast<DWORD>(value);
  return true;
}

bool Driver::DoPoll(const StepWords& words, std::wstring* error) {
  long long value = 0;
  // A value of 0 would make the polling loop spin without a pause, so the range begins at 1.
  if (!ParseNumber(words.args[0], &value) || value < 1 || value > 1000) {
    *error = L"poll needs milliseconds from 1 to 1000";
    return false;
  }
  poll_ms_ = static_cast<DWORD>(value);
  return true;
}

// The new process is built in a local and stored only on success, so a failed start leaves the
// earlier program, its start time and the current window as they were.
bool Driver::DoStart(const StepWords& words, std::wstring* error) {
  auto dir = words.options.find(L"dir");
  // The first word is the program itself; Check has made sure that it exists.
  std::vector<std::wstring> arguments(words.args.begin() + 1, words.args.end());
  ChildProcess child;
  // Read before the launch, so that the times printed by elapsed include the creation of the
  // process.
  long long started = PerformanceCounter();
  if (!ChildProcess::Start(words.args[0], arguments, dir == words.options.end() ? L"" : dir->second, &child, error))
    return false;
  child_ = std::move(child);
  start_counter_ = started;
  // The old window was not picked for this program; steps that need a window now fail until a
  // window step succeeds.
  window_ = nullptr;
  return true;
}

// Works like DoStart, but hands the second word to StartWithTail as one string instead of a list
// of arguments.
bool Driver::DoStartLine(const StepWords& words, std::wstring* error) {
  auto dir = words.options.find(L"dir");
  ChildProcess child;
  long long started = PerformanceCounter();
  if (!ChildProcess::StartWithTail(words.args[0], words.args[1], dir == words.options.end() ? L"" : dir->second,
                                   &child, error))
    return false;
  child_ = std::move(child);
  start_counter_ = started;
  window_ = nullptr;
  return true;
}

// Builds a search from the options, polls until a window fits or the started program ends, and
// makes the result the current window. A bad option leaves the current window as it was; a search
// that finds nothing clears it.
bool Driver::DoWindow(const StepWords& words, std::wstring* error) {
  WindowQuery query;
  const auto& o = words.options;
  if (o.count(L"title")) query.title = o.at(L"title");
  if (o.count(L"title-has")) query.title_part = o.at(L"title-has");
  if (o.count(L"class")) query.class_name = o.at(L"class");
  if (o.count(L"control")) {
    long long id = 0;
    // 0 is refused because a control_id of 0 stands for "no control asked for" when the window's
    // description is built below.
    if (!ParseNumber(o.at(L"control"), &id) || id <= 0 || id > 0xFFFF) {
      *error = L"control= takes a control ID";
      return false;
    }
    query.control_id = static_cast<int>(id);
  }
  // control= and process= only narrow a search, so one of the three texts must be given and not be
  // empty.
  if (query.title.empty() && query.title_part.empty() && query.class_name.empty()) {
    *error = L"window needs title=, title-has= or class=";
    return false;
  }
  std::wstring visible = o.count(L"visible") ? o.at(L"visible") : L"yes";
  if (visible == L"yes") query.visibility = Visibility::kVisible;
  else if (visible == L"no") query.visibility = Visibility::kHidden;
  else if (visible == L"any") query.visibility = Visibility::kAny;
  else {
    *error = L"visible= takes yes, no or any";
    return false;
  }
  // Without process= the search is limited to the started program if there is one. That filter
  // compares process IDs, so a window of another process launched by that program needs
  // process=any or its image name.
  std::wstring process = o.count(L"process") ? o.at(L"process") : (child_.IsValid() ? L"started" : L"any");
  bool watch_child = false;
  if (process == L"started") {
    if (!child_.IsValid()) {
      *error = L"process=started but no program was started";
      return false;
    }
    DWORD id = child_.id();
    query.process_filter = [id](DWORD process_id) { return process_id == id; };
    watch_child = true;
  }
  // Processes named |process|, listed again on each poll.
  std::vector<DWORD> image_ids;
  bool by_image = process != L"started" && process != L"any";
  if (by_image) {
    // Captures the list by reference: the poll below refills it, and the filter then sees
    // processes that appeared after the step began. The list must therefore live as long as the
    // query is used.
    query.process_filter = [&image_ids](DWORD process_id) {
      return std::find(image_ids.begin(), image_ids.end(), process_id) != image_ids.end();
    };
  }
  DWORD timeout_ms = 0;
  if (!Timeout(words, &timeout_ms, error)) return false;

  // The description is rebuilt before the search because the failure messages use it too; later
  // steps quote it as the current window's name. Title "Setup" with control 5 gives: title
  // "Setup", with control 5.
  window_name_.clear();
  if (!query.title.empty()) window_name_ += L"title " + Quoted(query.title);
  if (!query.title_part.empty()) window_name_ += (window_name_.empty() ? L"" : L", ") + std::wstring(L"title has ") + Quoted(query.title_part);
  if (!query.class_name.empty()) window_name_ += (window_name_.empty() ? L"" : L", ") + std::wstring(L"class ") + query.class_name;
  if (query.control_id) window_name_ += L", with control " + std::to_wstring(query.control_id);

  HWND found = nullptr;
  bool ended = false;
  // The return value is not needed: |found| and |ended| tell the reasons for stopping apart.
  PollUntil(timeout_ms, poll_ms_, [&] {
    if (by_image) image_ids = FindProcessesByImage(process);
    // The window is looked for before the process is tested, so a match counts even if the program
    // is just ending.
    found = FindTopLevelWindow(query);
    if (found) return true;
    // A started program that ended will show no window any more.
    ended = watch_child && ::WaitForSingleObject(child_.handle(), 0) == WAIT_OBJECT_0;
    return ended;
  });
  if (!found) {
    // Dropped so that later steps cannot act on the window of an earlier search by mistake.
    window_ = nullptr;
    if (ended) {
      DWORD code = 0;
      ::GetExitCodeProcess(child_.handle(), &code);
      *error = L"no window " + window_name_ + L": the started program ended with exit code " + std::to_wstring(code);
    } else {
      *error = L"no " + std::wstring(visible == L"yes" ? L"visible " : L"") + L"window " + window_name_ +
               L" of process " + process + L" within " + std::to_wstring(timeout_ms) + L" ms";
    }
    return false;
  }
  window_ = found;
  return true;
}

bool Driver::DoWindowGone(const StepWords& words, std::wstring* error) {
  // NeedWindow would not do here: it fails for a destroyed window, which is just what this step
  // waits for.
  if (!window_) {
    *error = L"no current window (a window step comes first)";
    return false;
  }
  DWORD timeout_ms = 0;
  if (!Timeout(words, &timeout_ms, error)) return false;
  HWND window = window_;
  // A hidden window counts as gone as well. The current window stays set afterwards.
  if (PollUntil(timeout_ms, poll_ms_, [window] { return !::IsWindow(window) || !::IsWindowVisible(window); }))
    return true;
  *error = L"the current window (" + window_name_ + L") is still shown";
  return false;
}

// Uses PollUntil the other way round: the predicate reports the failure, and success takes the
// full time. A window that goes and comes back between two polls is not noticed.
bool Driver::DoWindowStays(const StepWords& words, std::wstring* error) {
  long long ms = 0;
  if (!ParseNumber(words.args[0], &ms) || ms < 0 || ms > 0x7FFFFFFF) {
    *error = L"window-stays needs milliseconds";
    return false;
  }
  if (!window_) {
    *error = L"no current window (a window step comes first)";
    return false;
  }
  HWND window = window_;
  const ULONGLONG start = ::GetTickCount64();
  bool gone = false;
  ULONGLONG gone_after = 0;
  // Watched for the whole time: the first poll that finds it gone fails.
  PollUntil(static_cast<DWORD>(ms), poll_ms_, [&] {
    gone = !::IsWindow(window) || !::IsWindowVisible(window);
    // Measured when the poll notices it, so it can be late by about one poll: with a poll of 50 ms
    // a window gone at 120 ms is reported at about 150.
    if (gone) gone_after = ::GetTickCount64() - start;
    return gone;
  });
  if (!gone) return true;
  *error = L"the current window (" + window_name_ + L") went after " + std::to_wstring(gone_after) +
           L" ms, before " + std::to_wstring(ms) + L" ms";
  return false;
}

bool Driver::DoWindows(const StepWords&, std::wstring*) {
  PrintWindows();
  return true;
}

bool Driver::DoControls(const StepWords&, std::wstring* error) {
  if (!NeedWindow(error)) return false;
  Print(L"  " + FormatWindowInfo(DescribeWindow(window_)));
  for (const WindowInfo& info : ListControls(window_)) Print(L"    " + FormatWindowInfo(info));
  return true;
}

// The lookup and the action are chained, so whichever fails first has set |error|. post-click and
// press differ from this only in the helper they call.
bool Driver::DoClick(const StepWords& words, std::wstring* error) {
  HWND control = nullptr;
  return CurrentControl(words.args[0], &control, error) && ClickControl(control, error);
}

bool Driver::DoPostClick(const StepWords& words, std::wstring* error) {
  HWND control = nullptr;
  return CurrentControl(words.args[0], &control, error) && PostClickControl(control, error);
}

bool Driver::DoPress(const StepWords& words, std::wstring* error) {
  HWND control = nullptr;
  return CurrentControl(words.args[0], &control, error) && PressButton(control, error);
}

// Brings a check box to the wanted state and clicks at most once, since a click on a box that is
// already right would turn it over.
bool Driver::SetTick(const StepWords& words, bool ticked, std::wstring* error) {
  HWND control = nullptr;
  DWORD timeout_ms = 0;
  if (!Timeout(words, &timeout_ms, error) || !CurrentControl(words.args[0], &control, error)) return false;
  LRESULT state = 0;
  if (!ReadCheckState(control, &state)) {
    *error = L"the control does not answer BM_GETCHECK";
    return false;
  }
  // Anything but BST_CHECKED counts as unticked, so untick accepts a box in the indeterminate
  // state without a click.
  if ((state == BST_CHECKED) == ticked) return true;
  if (!ClickControl(control, error)) return false;
  // The box may change some time after the click, so the state is polled instead of read once.
  bool done = PollUntil(timeout_ms, poll_ms_,
                        [&] { return ReadCheckState(control, &state) && (state == BST_CHECKED) == ticked; });
  if (!done) *error = std::wstring(L"the box is still ") + (ticked ? L"unticked" : L"ticked") + L" after a click";
  return done;
}

bool Driver::DoTick(const StepWords& words, std::wstring* error) { return SetTick(words, true, error); }
bool Driver::DoUntick(const StepWords& words, std::wstring* error) { return SetTick(words, false, error); }

// Waits for a state and never clicks.
bool Driver::DoChecked(const StepWords& words, std::wstring* error) {
  const std::wstring& want = words.args[1];
  if (want != L"yes" && want != L"no") {
    *error = L"checked takes yes or no";
    return false;
  }
  HWND control = nullptr;
  DWORD timeout_ms = 0;
  if (!Timeout(words, &timeout_ms, error) || !CurrentControl(words.args[0], &control, error)) return false;
  LRESULT state = 0;
  // Keeps the outcome of the last poll, which decides between the two messages below.
  bool answered = false;
  bool done = PollUntil(timeout_ms, poll_ms_, [&] {
    answered = ReadCheckState(control, &state);
    // Compares two truths: for "no" an unticked box gives false == false, which is a match.
    return answered && (state == BST_CHECKED) == (want == L"yes");
  });
  if (!done) *error = answered ? std::wstring(L"the box is ") + (state == BST_CHECKED ? L"ticked" : L"unticked")
                               : std::wstring(L"the control does not answer BM_GETCHECK");
  return done;
}

bool Driver::DoText(const StepWords& words, std::wstring* error) {
  HWND control = nullptr;
  DWORD timeout_ms = 0;
  // The control must exist when the step begins; the timeout covers only the wait for its text. A
  // control that appears later needs wait-control first.
  if (!Timeout(words, &timeout_ms, error) || !CurrentControl(words.args[0], &control, error)) return false;
  std::wstring text;
  bool done = PollUntil(timeout_ms, poll_ms_, [&] {
    return ReadWindowText(control, &text) && text.find(words.args[1]) != std::wstring::npos;
  });
  // Shows the text as last read, so the message tells what stood there at the timeout.
  if (!done) *error = L"the text is " + Quoted(text) + L", without " + Quoted(words.args[1]);
  return done;
}

bool Driver::DoSetText(const StepWords& words, std::wstring* error) {
  HWND control = nullptr;
  return CurrentControl(words.args[0], &control, error) && SetControlText(control, words.args[1], error);
}

// Looks the control up on each poll, so it can follow controls that are created or destroyed while
// it waits.
bool Driver::DoWaitControl(const StepWords& words, std::wstring* error) {
  const std::wstring& state = words.args[1];
  static const wchar_t* const kStates[] = {L"visible", L"hidden", L"enabled", L"disabled", L"present", L"absent"};
  bool known = false;
  for (const wchar_t* s : kStates) known = known || state == s;
  if (!known) {
    *error = L"wait-control takes visible, hidden, enabled, disabled, present or absent";
    return false;
  }
  // Parsed here rather than through CurrentControl, which would treat a missing control as an
  // error, while this step may be waiting for one to appear or vanish.
  long long id = 0;
  if (!ParseNumber(words.args[0], &id)) {
    *error = L"control ID " + Quoted(words.args[0]) + L" is not a number";
    return false;
  }
  DWORD timeout_ms = 0;
  if (!Timeout(words, &timeout_ms, error) || !NeedWindow(error)) return false;
  bool done = PollUntil(timeout_ms, poll_ms_, [&] {
    // If the window is destroyed during the wait, its controls count as missing: "absent" then
    // succeeds, and the other states run into the timeout.
    HWND control = ::IsWindow(window_) ? FindControl(window_, static_cast<int>(id)) : nullptr;
    if (state == L"absent") return control == nullptr;
    // From here on the control must exist, so a missing control is neither "hidden" nor
    // "disabled".
    if (!control) return false;
    if (state == L"present") return true;
    // IsWindowVisible also looks at the parents, so a control inside a hidden parent is not
    // visible here.
    if (state == L"visible") return ::IsWindowVisible(control) != FALSE;
    if (state == L"hidden") return ::IsWindowVisible(control) == FALSE;
    if (state == L"enabled") return ::IsWindowEnabled(control) != FALSE;
    // "disabled" is the one state left, since unknown words were refused above.
    return ::IsWindowEnabled(control) == FALSE;
  });
  if (!done) *error = L"control " + words.args[0] + L" is not " + state + L" after " + std::to_wstring(timeout_ms) + L" ms";
  return done;
}

bool Driver::DoKey(const StepWords& words, std::wstring* error) {
  KeyChord chord;
  if (!ParseKeyChord(words.args[0], &chord)) {
    *error = L"unknown key " + Quoted(words.args[0]);
    return false;
  }
  return NeedWindow(error) && SendKeyChord(window_, chord, error);
}

// Unlike key, this takes a single key name, not a chord, and can aim at a control by its ID.
// Without an ID the target is what FocusedWindowIn gives for the current window.
bool Driver::DoPostKey(const StepWords& words, std::wstring* error) {
  UINT key = 0;
  if (!ParseKeyName(words.args[0], &key)) {
    *error = L"unknown key " + Quoted(words.args[0]);
    return false;
  }
  HWND target = nullptr;
  if (words.args.size() == 2) {
    if (!CurrentControl(words.args[1], &target, error)) return false;
  } else {
    if (!NeedWindow(error)) return false;
    target = FocusedWindowIn(window_);
  }
  if (!PostKey(target, key)) {
    *error = L"cannot post the key: " + DescribeError(::GetLastError());
    return false;
  }
  return true;
}

// Returns once the close request is posted and does not wait for the window to go; a window-gone
// step can do that.
bool Driver::DoClose(const StepWords&, std::wstring* error) {
  if (!NeedWindow(error)) return false;
  if (!PostTitleBarClose(window_)) {
    *error = L"cannot post SC_CLOSE: " + DescribeError(::GetLastError());
    return false;
  }
  return true;
}

bool Driver::DoExit(const StepWords& words, std::wstring* error) {
  long long want = 0;
  bool any = words.args[0] == L"any";
  if (!any && !ParseNumber(words.args[0], &want)) {
    *error = L"exit takes a code or any";
    return false;
  }
  if (!child_.IsValid()) {
    *error = L"no program was started";
    return false;
  }
  DWORD timeout_ms = 0;
  if (!Timeout(words, &timeout_ms, error)) return false;
  DWORD code = 0;
  if (!child_.WaitForExit(timeout_ms, &code)) {
    *error = L"the started program is still running after " + std::to_wstring(timeout_ms) + L" ms";
    return false;
  }
  // Compared as 32-bit values, so a negative code can be written as such: -1 becomes 4294967295,
  // the value Windows reports for it.
  if (!any && code != static_cast<DWORD>(want)) {
    *error = L"the started program ended with exit code " + std::to_wstring(code) + L", not " + words.args[0];
    return false;
  }
  return true;
}

// An empty list counts as "gone" only when the processes could be listed at all; |snapshot| tells
// the two apart.
bool Driver::DoWaitGone(const StepWords& words, std::wstring* error) {
  DWORD timeout_ms = 0;
  if (!Timeout(words, &timeout_ms, error)) return false;
  bool snapshot = true;
  std::vector<DWORD> ids;
  bool done = PollUntil(timeout_ms, poll_ms_, [&] {
    ids = FindProcessesByImage(words.args[0], &snapshot);
    return snapshot && ids.empty();
  });
  // PollUntil returns the answer of its last call, so failing with a good snapshot means that
  // |ids| is not empty and ids[0] exists.
  if (!done)
    *error = snapshot ? words.args[0] + L" is still running (pid " + std::to_wstring(ids[0]) + L") after " +
                            std::to_wstring(timeout_ms) + L" ms"
                      : std::wstring(L"cannot list the processes");
  return done;
}

bool Driver::DoWaitProcess(const StepWords& words, std::wstring* error) {
  DWORD timeout_ms = 0;
  if (!Timeout(words, &timeout_ms, error)) return false;
  bool done = PollUntil(timeout_ms, poll_ms_, [&] { return !FindProcessesByImage(words.args[0]).empty(); });
  if (!done) *error = L"no process " + words.args[0] + L" within " + std::to_wstring(timeout_ms) + L" ms";
  return done;
}

bool Driver::DoFileHas(const StepWords& words, std::wstring* error) {
  DWORD timeout_ms = 0;
  if (!Timeout(words, &timeout_ms, error)) return false;
  const std::wstring& path = words.args[0];
  // The file is searched as raw bytes for the UTF-8 form of the text, so a log written in UTF-16
  // would not match.
  const std::string wanted = WideToUtf8(words.args[1]);
  // Stays true once the file could be opened, so the message speaks of missing text even if a
  // later open fails.
  bool opened = false;
  // Read whole on every poll, shared with a writer that keeps it open.
  const bool found = PollUntil(timeout_ms, poll_ms_, [&] {
    win::ScopedHandleOrInvalid file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    opened = true;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    // Searched after the file has been joined into one string, so text that crosses the border
    // between two 65536-byte reads is found too.
    return bytes.find(wanted) != std::string::npos;
  });
  if (found) return true;
  const std::wstring within = L" within " + std::to_wstring(timeout_ms) + L" ms";
  *error = opened ? path + L" has no " + Quoted(words.args[1]) + within : L"cannot read " + path + within;
  return false;
}

bool Driver::DoSleep(const StepWords& words, std::wstring* error) {
  long long ms = 0;
  if (!ParseNumber(words.args[0], &ms) || ms < 0 || ms > 0x7FFFFFFF) {
    *error = L"sleep needs milliseconds";
    return false;
  }
  ::Sleep(static_cast<DWORD>(ms));
  return true;
}

bool Driver::DoElapsed(const StepWords& words, std::wstring* error) {
  // A negative counter marks that no start has succeeded yet.
  if (start_counter_ < 0) {
    *error = L"no program was started";
    return false;
  }
  LARGE_INTEGER frequency = {};
  ::QueryPerformanceFrequency(&frequency);
  // Whole tenths of a millisecond, multiplied before the division to keep the fraction. With
  // 10,000,000 ticks a second, a difference of 12,345,678 gives 12345, printed as 1234.5 ms.
  long long tenths = (PerformanceCounter() - start_counter_) * 10000 / frequency.QuadPart;
  // The placeholder keeps the number of fields the same with and without a label.
  std::wstring label = words.args.empty() ? L"-" : words.args[0];
  Print(L"elapsed " + label + L" " + std::to_wstring(tenths / 10) + L"." + std::to_wstring(tenths % 10) + L" ms");
  return true;
}

bool Driver::DoHold(const StepWords& words, std::wstring* error) {
  // Created when missing; nobody else may open it while it is held, as a
  // running program holds a file it has open.
  win::ScopedHandleOrInvalid file(::CreateFileW(words.args[0].c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Tested on the local handle before it is stored, so a failed hold leaves an earlier one in
  // place. Holding the same file twice fails, as the first handle still shuts out others.
  if (!file) {
    *error = L"cannot open " + words.args[0] + L" (error " + std::to_wstring(::GetLastError()) + L")";
    return false;
  }
  held_file_ = std::move(file);
  return true;
}

bool Driver::DoRelease(const StepWords& words, std::wstring* error) {
  // A release without a hold is an error, so steps in the wrong order show up.
  if (!held_file_) {
    *error = L"no file is held";
    return false;
  }
  held_file_.Reset();
  return true;
}

// Reads the tree once, without waiting, and prints invisible objects too.
bool Driver::DoAccList(const StepWords&, std::wstring* error) {
  if (!NeedWindow(error)) return false;
  std::vector<AccessibleItem> items;
  if (!ReadAccessibleTree(window_, kAccDepth, &items, error)) return false;
  for (const AccessibleItem& item : items) Print(L"  " + DescribeItem(item));
  return true;
}

// Tests that what the window shows can be named by a screen reader. Faulty objects are gathered so
// that one run reports them together.
bool Driver::DoAccNamed(const StepWords&, std::wstring* error) {
  if (!NeedWindow(error)) return false;
  std::vector<AccessibleItem> items;
  if (!ReadAccessibleTree(window_, kAccDepth, &items, error)) return false;
  std::wstring bad;
  size_t visible = 0;
  for (const AccessibleItem& item : items) {
    if (item.state & STATE_SYSTEM_INVISIBLE) continue;
    ++visible;
    if (item.name.empty() || !IsKnownRole(item.role)) bad += L"\n    " + DescribeItem(item);
  }
  // The window's own object is among the items, so one visible object means no control at all.
  // Without this test an empty window would pass.
  if (visible < 2) {
    *error = L"the window shows no accessible control";
    return false;
  }
  if (!bad.empty()) {
    *error = L"visible objects without a name or a known role:" + bad;
    return false;
  }
  return true;
}

bool Driver::DoAccWait(const StepWords& words, std::wstring* error) {
  AccQuery query;
  DWORD timeout = 0;
  if (!ParseAccQuery(words, &query, error) || !Timeout(words, &timeout, error) || !NeedWindow(error)) return false;
  std::vector<AccessibleItem> items;
  std::wstring read_error;
  bool found = PollUntil(timeout, poll_ms_, [&] {
    // A window that has gone is treated as "not yet", so the step still runs to its timeout.
    if (!::IsWindow(window_) || !ReadAccessibleTree(window_, kAccDepth, &items, &read_error)) return false;
    return std::any_of(items.begin(), items.end(), [&](const AccessibleItem& i) { return Matches(i, query); });
  });
  if (found) return true;
  *error = read_error.empty() ? L"no accessible object matches; the window has:" : read_error;
  // |items| keeps what was last read, so the message shows what the window offered instead.
  for (const AccessibleItem& item : items) *error += L"\n    " + DescribeItem(item);
  return false;
}

// Waits for a matching object and calls its default action. The first match in the order of the
// tree is taken, so a query should be narrow enough to name one object.
bool Driver::DoAccDo(const StepWords& words, std::wstring* error) {
  AccQuery query;
  DWORD timeout = 0;
  if (!ParseAccQuery(words, &query, error) || !Timeout(words, &timeout, error) || !NeedWindow(error)) return false;
  // Only what a user could act on: shown and available.
  query.state_clear |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE;
  std::vector<AccessibleItem> items;
  const AccessibleItem* target = nullptr;
  std::wstring read_error;
  PollUntil(timeout, poll_ms_, [&] {
    // The pointer leads into |items|, which is read anew on each poll, so it must be cleared
    // before the list changes. Once a match is found PollUntil stops, and the pointer stays good
    // for the code below.
    target = nullptr;
    if (!::IsWindow(window_) || !ReadAccessibleTree(window_, kAccDepth, &items, &read_error)) return false;
    for (const AccessibleItem& item : items) {
      if (Matches(item, query)) {
        target = &item;
        return true;
      }
    }
    return false;
  });
  if (!target) {
    *error = read_error.empty() ? L"no shown, available accessible object matches; the window has:" : read_error;
    for (const AccessibleItem& item : items) *error += L"\n    " + DescribeItem(item);
    return false;
  }
  if (target->action.empty()) {
    *error = L"the object has no default action: " + DescribeItem(*target);
    return false;
  }
  VARIANT child;
  ::VariantInit(&child);
  // IAccessible methods take the child as a VT_I4 variant: an object without an interface of its
  // own is reached through its parent's interface and this number.
  child.vt = VT_I4;
  child.lVal = target->child;
  HRESULT hr = target->object->accDoDefaultAction(child);
  if (FAILED(hr)) {
    *error = L"accDoDefaultAction failed (" + std::to_wstring(static_cast<long>(hr)) + L"): " + DescribeItem(*target);
    return false;
  }
  return true;
}

// Waits until a percent value climbs above the first one read, as a progress bar does.
bool Driver::DoAccRises(const StepWords& words, std::wstring* error) {
  AccQuery query;
  DWORD timeout = 0;
  if (!ParseAccQuery(words, &query, error) || !Timeout(words, &timeout, error) || !NeedWindow(error)) return false;
  int first = -1, last = -1;
  std::wstring seen;
  bool rose = PollUntil(timeout, poll_ms_, [&] {
    std::vector<AccessibleItem> items;
    // A failed read just means another poll; its text is not reported.
    std::wstring ignored;
    if (!::IsWindow(window_) || !ReadAccessibleTree(window_, kAccDepth, &items, &ignored)) return false;
    for (const AccessibleItem& item : items) {
      if (!Matches(item, query)) continue;
      int percent = PercentOf(item.value);
      if (percent < 0) continue;
      // Only changes are noted. For readings of 10%, 10% and 35% the list becomes "10% 35%", and
      // the third poll ends the wait because 35 is above the first value, 10.
      if (percent != last) seen += (seen.empty() ? L"" : L" ") + item.value;
      last = percent;
      if (first < 0) first = percent;
      // Compared with the first reading, not the last: 40, 20, 30 is no rise. The return also
      // means that just the first matching object with a percent value is looked at in each poll.
      return first < 100 && percent > first;
    }
    return false;
  });
  // Printed on success as well, so the output shows which values the verdict rests on.
  Print(L"  values read: " + (seen.empty() ? std::wstring(L"none") : seen));
  if (rose) return true;
  *error = first < 0 ? L"no matching object with a percent value" : L"the value did not rise";
  return false;
}

}  // namespace zem::e2e
