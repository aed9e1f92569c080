// CTrayICon: the installer's animated notification-area icon. During
// unattended runs, when no page is visible, it shows that the installer
// works and how far it has come.
//
// One instance for the whole run (SetupTrayIcon). The pages set its owner
// (the main dialog's window, which receives the icon's notifications with
// message 9331 and whose window timer drives the animation), its mode and
// its percent, and start and stop it.
//
// Frames: "install1.ico" ... "install12.ico". Each is taken from the
// current folder when a file of that bare name exists there, otherwise from
// "<setup module folder>\source\icons\" (run context). A frame that cannot
// be loaded stays in the list as a null icon (no picture for that frame).
//
// Shell calls: Shell_NotifyIconW results are ignored. Tests may route the
// calls to a function of their own (SetShellNotifyForTesting).
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "base/win/scoped_resource.h"
#include "ui/win/page_mixins.h"

namespace zem::ui::pages {

class CTrayICon : public CTimerHelper {
 public:
  static constexpr UINT kIconId = 11;
  static constexpr UINT kCallbackMessage = 9331;
  static constexpr int kFrameCount = 12;
  static constexpr UINT kFramePeriodMs = 100;
  static constexpr UINT kBalloonTimeoutMs = 9000;

  CTrayICon() = default;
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
  static std::wstring FramePath(int number);

  using ShellNotifyFunction = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);
  // Routes the shell calls to |function| (null: Shell_NotifyIconW again).
  static void SetShellNotifyForTesting(ShellNotifyFunction function);

 private:
  // Notify data with the owner, the icon ID and |flags|; size field set.
  NOTIFYICONDATAW BaseData(UINT flags) const;
  static BOOL Notify(DWORD message, NOTIFYICONDATAW* data);

  HWND owner_ = nullptr;
  bool install_mode_ = false;
  int percent_ = 0;
  std::vector<win::ScopedIcon> frames_;
  size_t current_ = 0;
  bool started_ = false;
};

// The run's tray icon.
CTrayICon& SetupTrayIcon();

}  // namespace zem::ui::pages
