/*
 * Animates the notification-area icon from a window timer. Start loads the frames, adds the icon
 * and starts the timer; each tick then sends the current tip and picture and moves to the next
 * frame; Stop undoes all of this. The owner window must be set before Start and stay the same
 * until Stop, because the shell knows the icon by that window and its ID.
 */
#include "run/win/tray_icon.h"

#include <cstddef>
#include <cwchar>

#include "base/win/trace.h"
#include "run/win/run_reports.h"

namespace zem::run {
namespace {

// UI strings of the icon.
constexpr int kUiBalloonTitle = 686;    // "Nubiset提示"
constexpr int kUiTipInstall = 687;      // "正在安装Nubiset 进度%d%%"
constexpr int kUiTipRemove = 688;       // "正在卸载Nubiset 进度%d%%"
constexpr int kUiBalloonInstall = 689;  // "正在安装Nubiset..."
constexpr int kUiBalloonRemove = 690;   // "正在卸载Nubiset..."

// The size field: the record up to the balloon icon, which the icon does
// not use (952 bytes in the 32-bit build).
constexpr DWORD kNotifyDataSize = offsetof(NOTIFYICONDATAW, hBalloonIcon);
// Pointer-sized members make the offset differ in a 64-bit build, so the number is checked only
// where pointers have 4 bytes.
static_assert(sizeof(void*) != 4 || kNotifyDataSize == 952, "notify data size of the 32-bit build");

template <size_t N>
void CopyText(wchar_t (&field)[N], const std::wstring& text) {
  // wcsncpy writes no terminator when the text fills the count, so the last element is set by
  // hand. Longer texts are cut to N - 1 characters.
  std::wcsncpy(field, text.c_str(), N - 1);
  field[N - 1] = L'\0';
}

bool FileExists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

CTrayICon::~CTrayICon() {
  if (started_) Stop();
}

BOOL CTrayICon::Notify(DWORD message, NOTIFYICONDATAW* data) { return machine_.NotifyIcon(message, data); }

std::wstring CTrayICon::FramePath(int number) const {
  std::wstring name = L"install" + std::to_wstring(number) + L".ico";
  if (FileExists(name)) return name;
  return setup_module_folder_ + L"\\source\\icons\\" + name;
}

NOTIFYICONDATAW CTrayICon::BaseData(UINT flags) const {
  NOTIFYICONDATAW data = {};
  data.cbSize = kNotifyDataSize;
  data.hWnd = owner_;
  data.uID = kIconId;
  data.uFlags = flags;
  return data;
}

void CTrayICon::Start() {
  ZEM_CHECK_THREAD(ui_thread_);
  for (int number = 1; number <= kFrameCount; ++number) {
    std::wstring path = FramePath(number);
    frames_.emplace_back(static_cast<HICON>(
        ::LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE)));
    // The null entry stays, so that frame number n keeps index n - 1 and the rhythm of the
    // animation does not change.
    if (!frames_.back()) win::Trace(__func__, L"no icon in " + path);
  }
  current_ = 0;

  NOTIFYICONDATAW data = BaseData(NIF_INFO | NIF_ICON);
  data.dwInfoFlags = 0;
  data.uCallbackMessage = kCallbackMessage;
  data.uTimeout = kBalloonTimeoutMs;
  data.hIcon = frame(current_);
  CopyText(data.szInfoTitle, UiText(kUiBalloonTitle));
  CopyText(data.szInfo, UiText(install_mode_ ? kUiBalloonInstall : kUiBalloonRemove));
  Notify(NIM_ADD, &data);
  started_ = true;

  BindTimerWindow(owner_);
  SetTimer(kFramePeriodMs);
}

void CTrayICon::OnTimer() {
  ZEM_CHECK_THREAD(ui_thread_);
  // NIF_INFO is left out, so a tick does not bring up the balloon again.
  NOTIFYICONDATAW data = BaseData(NIF_TIP | NIF_ICON | NIF_MESSAGE);
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = frame(current_);
  // The text is built anew on each tick, so a changed percent or mode shows at the next one.
  CopyText(data.szTip, UiTextWithNumber(install_mode_ ? kUiTipInstall : kUiTipRemove, percent_));
  Notify(NIM_MODIFY, &data);
  // With 12 frames, index 11 gives 12 % 12 = 0, the first again. The check keeps the remainder
  // from dividing by zero.
  if (!frames_.empty()) current_ = (current_ + 1) % frames_.size();
}

void CTrayICon::Stop() {
  ZEM_CHECK_THREAD(ui_thread_);
  KillTimer();
  frames_.clear();  // destroys every frame's icon
  current_ = 0;
  NOTIFYICONDATAW data = BaseData(0);
  Notify(NIM_DELETE, &data);
  // Keeps the destructor from stopping the icon a second time.
  started_ = false;
}

}  // namespace zem::run
