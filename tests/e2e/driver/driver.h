// The step runner of zemdrive.exe (see main.cpp for the step syntax).
//
// A Driver holds what a run remembers between steps: the program it started
// (the "started process") and when it started it, the current window (set
// by the window step, the one that control steps act in), the default time
// limit and the polling interval. It lives on one thread; steps run one
// after the other and a failed step ends the run.
#pragma once

#include <cstdio>
#include <string>

#include "base/win/com_ptr.h"
#include "base/win/scoped_resource.h"
#include "tests/e2e/driver/child_process.h"
#include "tests/e2e/driver/step_script.h"

namespace zem::e2e {

class Driver {
 public:
  // Step output (listings, the progress trace) goes to |out|.
  explicit Driver(std::FILE* out);

  // False with |error| when the step's name is unknown or its words do not
  // fit it; nothing is run.
  static bool Check(const Step& step, std::wstring* error);

  // Runs one checked step; false with |error| saying why it failed.
  bool Run(const Step& step, std::wstring* error);

  // Prints every top-level window (for a failed run's diagnosis).
  void PrintWindows();

 private:
  struct StepKind;
  static const StepKind* FindKind(const std::wstring& name);

  bool Timeout(const StepWords& words, DWORD* timeout_ms, std::wstring* error) const;
  bool CurrentControl(const std::wstring& id_text, HWND* control, std::wstring* error) const;
  bool NeedWindow(std::wstring* error) const;
  void Print(const std::wstring& line);

  bool DoTimeout(const StepWords& words, std::wstring* error);
  bool DoPoll(const StepWords& words, std::wstring* error);
  bool DoStart(const StepWords& words, std::wstring* error);
  bool DoStartLine(const StepWords& words, std::wstring* error);
  bool DoWindow(const StepWords& words, std::wstring* error);
  bool DoWindowGone(const StepWords& words, std::wstring* error);
  bool DoWindowStays(const StepWords& words, std::wstring* error);
  bool DoWindows(const StepWords& words, std::wstring* error);
  bool DoControls(const StepWords& words, std::wstring* error);
  bool DoClick(const StepWords& words, std::wstring* error);
  bool DoPostClick(const StepWords& words, std::wstring* error);
  bool DoPress(const StepWords& words, std::wstring* error);
  bool DoTick(const StepWords& words, std::wstring* error);
  bool DoUntick(const StepWords& words, std::wstring* error);
  bool DoChecked(const StepWords& words, std::wstring* error);
  bool DoText(const StepWords& words, std::wstring* error);
  bool DoSetText(const StepWords& words, std::wstring* error);
  bool DoWaitControl(const StepWords& words, std::wstring* error);
  bool DoKey(const StepWords& words, std::wstring* error);
  bool DoPostKey(const StepWords& words, std::wstring* error);
  bool DoClose(const StepWords& words, std::wstring* error);
  bool DoExit(const StepWords& words, std::wstring* error);
  bool DoWaitGone(const StepWords& words, std::wstring* error);
  bool DoWaitProcess(const StepWords& words, std::wstring* error);
  bool DoFileHas(const StepWords& words, std::wstring* error);
  bool DoSleep(const StepWords& words, std::wstring* error);
  bool DoElapsed(const StepWords& words, std::wstring* error);
  bool DoHold(const StepWords& words, std::wstring* error);
  bool DoRelease(const StepWords& words, std::wstring* error);
  bool DoAccList(const StepWords& words, std::wstring* error);
  bool DoAccNamed(const StepWords& words, std::wstring* error);
  bool DoAccWait(const StepWords& words, std::wstring* error);
  bool DoAccDo(const StepWords& words, std::wstring* error);
  bool DoAccRises(const StepWords& words, std::wstring* error);

  bool SetTick(const StepWords& words, bool ticked, std::wstring* error);

  std::FILE* out_;
  win::ScopedComInit com_;  // the accessibility steps are COM clients
  ChildProcess child_;
  HWND window_ = nullptr;
  std::wstring window_name_;  // how the current window was asked for, for messages
  DWORD default_timeout_ms_ = 10000;
  DWORD poll_ms_ = 50;  // interval of every wait's polling
  // Performance counter just before the last "start" created its process;
  // negative before the first.
  long long start_counter_ = -1;
  // A file "hold" keeps open without sharing until "release" (or the end).
  win::ScopedHandleOrInvalid held_file_;
};

}  // namespace zem::e2e
