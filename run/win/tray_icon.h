// CTrayICon: the installer's animated notification-area icon. During
// unattended runs, when no page is visible, it shows that the installer
// works and how far it has come.
//
// One instance for the whole run, in the run session
// (run/win/run_session.h). The pages set its owner
// (the main dialog's window, which receives the icon's notifications with
// message 9331 and whose window timer drives the animation), its mode and
// its percent, and start and stop it.
//
// Frames: "install1.ico" ... "install12.ico". Each is taken from the
// current folder when a file of that bare name exists there, otherwise from
// "<setup module folder>\source\icons\". A frame that cannot
// be loaded stays in the list as a null icon (no picture for that frame).
//
// Shell calls: through the run's machine (RunMachine::NotifyIcon); their
// results are ignored.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "base/win/scoped_resource.h"
#include "base/win/thread_checker.h"
#include "base/win/timer_helper.h"
#include "run/win/run_machine.h"

namespace zem::run {

class CTrayICon : public win::CTimerHelper {
 public:
  static constexpr UINT kIconId = 11;
  static constexpr UINT kCallbackMessage = 9331;
  static constexpr int kFrameCount = 12;
  static constexpr UINT kFramePeriodMs = 100;
  static constexpr UINT kBalloonTimeoutMs = 9000;

  // |machine| makes the shell calls and must outlive the icon.
  CTrayICon(RunMachine& machine, std::wstring setup_module_folder)
      : machine_(machine), setup_module_folder_(std::move(setup_module_folder)) {}
  // Stops a running icon (timer, frames, shell icon).
  ~CTrayICon();

  // The window that owns the icon; null until a page sets it.
  void SetOwner(HWND owner) { owner_ = owner; }
  HWND owner() const { return owner_; }
  // false: removal texts (start); true: install texts.
  void SetInstallMode(bool install) { install_mode_ = install; }
  bool install_mode() const { return install_mode_; }
  // Progress shown in the tip.
  void SetPercent(int percent) { percent_ = percent; }
  int percent() const { return percent_; }

  // Loads (appends) the twelve frames, sets the current frame to the first,
  // adds the icon with its balloon (NIM_ADD), binds the timer to the owner
  // and starts it with 100 ms.
  void Start();
  // One tick: the tip and the current frame (NIM_MODIFY), then the next
  // frame (after the last, the first).
  void OnTimer() override;
  // Stops the timer, destroys the frames and removes the icon (NIM_DELETE).
  void Stop();

  size_t frame_count() const { return frames_.size(); }
  size_t current_frame() const { return current_; }
  HICON frame(size_t index) const { return index < frames_.size() ? frames_[index].Get() : nullptr; }
  bool started() const { return started_; }

  // Path of frame |number| (1-12) as Start loads it.
  std::wstring FramePath(int number) const;

 private:
  // Notify data with the owner, the icon ID and |flags|; size field set.
  NOTIFYICONDATAW BaseData(UINT flags) const;
  BOOL Notify(DWORD message, NOTIFYICONDATAW* data);

  win::ThreadChecker ui_thread_;
  RunMachine& machine_;
  std::wstring setup_module_folder_;
  HWND owner_ = nullptr;
  bool install_mode_ = false;
  int percent_ = 0;
  std::vector<win::ScopedIcon> frames_;
  size_t current_ = 0;
  bool started_ = false;
};

}  // namespace zem::run
