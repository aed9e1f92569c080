// zemdrive.exe: drives Windows programs for end-to-end tests, as a user
// would, from a list of steps.
//
//   zemdrive.exe STEP... | @SCRIPT_FILE ...
//
// Every argument is one step line; an argument @FILE reads the steps of a
// script file (UTF-8, one step a line, # starts a comment line) in its
// place; text that is not ASCII belongs in such a file, as arguments pass
// through the locale's encoding on their way into Wine. A step line is a step name and words, split at spaces; "double
// quotes" group words ("" inside quotes is one quote); backslashes are
// plain. Options are key=value words. Waits poll every 50 ms (changed by
// the poll step) up to their time limit: timeout=MS on the step, else the
// default (10000 ms, changed by the timeout step). IDs are decimal or 0x-hex control IDs, looked up
// among all descendants of the current window (a visible one first).
//
//   timeout MS              default time limit of later steps
//   poll MS                 polling interval of later waits (1..1000)
//   start [dir=FOLDER] PROGRAM [ARG...]
//                           CreateProcessW; the program becomes the
//                           "started process" (options only before PROGRAM)
//   window [title=T] [title-has=T] [class=C] [process=started|any|IMAGE]
//          [control=ID] [visible=yes|no|any] [timeout=MS]
//                           waits for a top-level window and makes it the
//                           current window. Title exact (title=) or a part
//                           of it (title-has=), class exact; control=ID: a
//                           window holding that visible control. process:
//                           default the started process, if any, else any
//                           process; IMAGE names an executable (ZEM.exe).
//                           visible: default yes (only visible windows)
//   window-gone [timeout=MS] waits until the current window is destroyed or
//                           hidden
//   window-stays MS         the current window stays shown for MS: fails as
//                           soon as a poll finds it destroyed or hidden
//   windows                 lists every top-level window to stdout
//   controls                lists the current window's descendants
//   click ID                real mouse click at the control's centre: its
//                           window comes to the foreground, the cursor moves
//                           there, SendInput presses and releases the left
//                           button; fails when the control is hidden,
//                           disabled, in a disabled window, or covered
//   post-click ID           the same click as posted WM_MOUSEMOVE,
//                           WM_LBUTTONDOWN, WM_LBUTTONUP (no activation, no
//                           hit-testing)
//   press ID                BM_CLICK posted to a button
//   tick ID / untick ID [timeout=MS]
//                           clicks a check box when its state differs,
//                           then waits until BM_GETCHECK agrees
//   checked ID yes|no [timeout=MS]
//                           waits until the box is ticked / unticked
//   text ID SUBSTRING [timeout=MS]
//                           waits until the control's text (WM_GETTEXT)
//                           contains SUBSTRING
//   set-text ID TEXT        WM_SETTEXT (an edit box then sends EN_CHANGE)
//   wait-control ID visible|hidden|enabled|disabled|present|absent [timeout=MS]
//   key [alt+|shift+|ctrl+]NAME
//                           real key press and release (SendInput) after
//                           bringing the current window to the foreground:
//                           reaches its focused control as typing does.
//                           NAME: Escape, Enter, Tab, Space, Up, Down, Left,
//                           Right, Back, Delete, F1..F12, a letter or digit,
//                           or a virtual-key code; modifiers are held
//                           around it (alt+f4, shift+tab)
//   post-key NAME [ID]      WM_KEYDOWN/WM_KEYUP posted to the focused control
//                           of the current window (or to control ID)
//   close                   title-bar close: WM_SYSCOMMAND SC_CLOSE posted
//                           to the current window
//   exit CODE|any [timeout=MS]
//                           waits for the started process to end and checks
//                           its exit code
//   wait-gone IMAGE [timeout=MS]
//                           waits until no process named IMAGE (Au_.exe) runs
//   wait-process IMAGE [timeout=MS]
//                           waits until a process named IMAGE runs
//   file-has FILE TEXT [timeout=MS]
//                           waits until FILE (read shared with its writer)
//                           holds TEXT, compared as UTF-8 bytes (a trace
//                           line the program has written)
//   sleep MS
//   elapsed [LABEL]         prints "elapsed LABEL MS ms": the time since the
//                           last start step created its process (performance
//                           counter, 0.1 ms), e.g. right after a window or
//                           exit step; "-" without LABEL
//   hold FILE               keeps FILE open without sharing (created when
//                           missing) until "release" or the end
//   release
//
// The accessibility steps read the current window's accessible tree as a
// screen reader does (oleacc: AccessibleObjectFromWindow, OBJID_CLIENT,
// then the children): the window's own object and its descendants, each
// with name, role, state, value, default action and location. A query is
// name=T (exact), name-has=T, role=R (dialog, tooltip, button, checkbox,
// text, edit, progress, link, graphic, group), state=S,-S,... (focused,
// checked, unavailable, invisible, focusable, default, readonly, linked;
// -S: not S), value=V, value-has=T; every given part must hold.
//   acc-list                prints the tree
//   acc-named               fails unless every object that is not invisible
//                           has a name and one of the roles above
//   acc-wait QUERY [timeout=MS]
//                           waits until some object matches
//   acc-do QUERY [timeout=MS]
//                           waits for a matching object that is shown and
//                           available, then invokes its default action
//   acc-rises QUERY [timeout=MS]
//                           waits until a matching object's percent value
//                           (as "42%") rises above the first one read
//
// Each step is echoed to stdout as it starts ("zemdrive: [N] STEP").
// ZEM_STARTED_FILE=FILE: FILE is made first thing, so that the harness can
// tell a start that Wine failed from a run whose output was lost.
// Exit status: 0 every step passed; 1 a step failed: one line on stderr,
// "zemdrive: step N (STEP) failed: WHY", and the top-level windows listed
// on stdout; 2 usage or syntax error (nothing was run). The started program
// is left running when a step fails: the test harness ends its prefix.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/utf.h"
#include "tests/win/common/start_marker.h"
#include "tests/e2e/driver/driver.h"
#include "tests/e2e/driver/step_script.h"

namespace {

void PrintError(const std::wstring& line) {
  std::string text = zem::WideToUtf8(L"zemdrive: " + line + L"\n");
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using zem::e2e::Step;
  zem::test::MarkStarted();
  std::vector<Step> steps;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg == L"--help" || arg == L"-h") {
      std::fputs("usage: zemdrive STEP... | @SCRIPT_FILE (the steps are listed in the README)\n", stdout);
      return 0;
    }
    std::wstring error;
    if (arg.size() > 1 && arg[0] == L'@') {
      if (!zem::e2e::ReadScriptFile(arg.substr(1), &steps, &error)) {
        PrintError(error);
        return 2;
      }
      continue;
    }
    Step step;
    if (!zem::e2e::ParseStep(arg, &step, &error)) {
      PrintError(L"argument " + std::to_wstring(i) + L": " + error);
      return 2;
    }
    if (!step.name.empty()) steps.push_back(step);
  }
  if (steps.empty()) {
    PrintError(L"no steps (zemdrive --help)");
    return 2;
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].number = static_cast<int>(i + 1);
    std::wstring error;
    if (!zem::e2e::Driver::Check(steps[i], &error)) {
      PrintError(L"step " + std::to_wstring(i + 1) + L" (" + steps[i].line + L"): " + error);
      return 2;
    }
  }
  zem::e2e::Driver driver(stdout);
  for (const Step& step : steps) {
    std::wstring error;
    if (!driver.Run(step, &error)) {
      std::fputs("zemdrive: top-level windows at the failure:\n", stdout);
      driver.PrintWindows();
      PrintError(L"step " + std::to_wstring(step.number) + L" (" + step.line + L") failed: " + error);
      return 1;
    }
  }
  return 0;
}
