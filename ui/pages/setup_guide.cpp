/*
 * Leads an attended install through three views: choosing the folder, progress, and finish.
 * OnOptionNext checks the folder and posts the extraction request; from then on reports arrive as
 * window messages and HandleSetupMsg turns them into progress, starts the install worker once
 * extraction has ended, and opens the finish view at 100 percent. While a cancel prompt is open,
 * completions are held and replayed afterwards. The flag quitting_ marks a run that is over: once
 * it is set, further reports are dropped. Every way out posts a quit to the main dialog.
 */
#include "ui/pages/setup_guide.h"

#include <shlobj.h>

#include <vector>

#include "base/win/com_ptr.h"
#include "base/win/critical_section.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "system/environment.h"
#include "system/install_folder.h"
#include "system/product_names.h"
#include "system/program_files.h"
#include "system/shortcut.h"
#include "ui/install_folder_rules.h"
#include "ui/pages/tool_tips.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {
namespace {

using zem::win::ComPtr;
using zem::win::Trace;

// Status texts.
constexpr int kUiExtractStarted = 702;  // "开始解压缩安装包..."
constexpr int kUiExtracting = 693;      // "抽取：%s"
constexpr int kUiCopyDone = 753;        // "文件复制完成"
constexpr int kUiRegistryDone = 754;    // "注册表：%s写入完成"
constexpr int kUiDllRegistered = 755;   // "DLL文件%s注册完成"
constexpr int kUiShortcutDone = 756;    // "快捷方式%s创建完成"
// Input errors and the folder dialog.
constexpr int kUiInputErrorTitle = 397;  // "输入错误"
constexpr int kUiBadPath = 739;          // "您输入的路径有误，请检查后重新输入！"
constexpr int kUiErrorTitle = 716;       // "错误"
constexpr int kUiNoRoom = 757;           // "您选择的盘符磁盘空间不足，请重新选择！"
constexpr int kUiChooseFolder = 706;     // "请选择路径:"

// The folder box's character format: size, colour, face and the four
// effect bits; Tahoma, 9 points.
constexpr uint32_t kFolderBoxFormatMask = 0xE000000F;
// Nine points at 20 units to the point: 9 * 20 = 180.
constexpr int32_t kFolderBoxFormatSize = 180;

// The balloon points 20 units right of the folder box's left edge, at its
// bottom edge.
constexpr int kBalloonPointInset = 20;

// Run-wide counters (user-interface thread only).
int g_extracted_count = 0;
// The percentage of the report handled last; HandleSetupMsg compares the next one with it to see
// whether progress rises.
int g_last_percent = 0;

// Copying unit by unit is enough here, because wchar_t is 16 bits wide on Windows; surrogate pairs
// come through unchanged.
std::wstring FromU16(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::u16string ToU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// Preselects a path once the dialog exists. TRUE tells the dialog that |data| is a path string and
// not an item id list.
int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

// The shell allocates the list that SHBrowseForFolderW returns with the COM task allocator, so
// CoTaskMemFree must release it.
struct ItemIdListTraits {
  using Type = PIDLIST_ABSOLUTE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::CoTaskMemFree(h); }
};
using ScopedItemIdList = zem::win::ScopedResource<ItemIdListTraits>;

}  // namespace

// ---- Counters ------------------------------------------------------------------------

int CEDSetupGuide::extracted_count() { return g_extracted_count; }
int CEDSetupGuide::last_percent() { return g_last_percent; }

// The counters live outside the page object and would otherwise carry over from one page to the
// next within a process.
void CEDSetupGuide::ResetRunCountersForTesting() {
  g_extracted_count = 0;
  g_last_percent = 0;
}

// ---- Life ------------------------------------------------------------------------------

CEDSetupGuide::CEDSetupGuide() : install_folder_(system::DefaultInstallFolder()) {}

// Sets quitting_ first, so that a report arriving during the wait is dropped and not handled by a
// page being destroyed. The wait then keeps install_ alive until its thread has ended.
CEDSetupGuide::~CEDSetupGuide() {
  quitting_ = true;
  static_cast<void>(install_.WaitForEnd(INFINITE));  // never times out
}

// ---- Page interfaces -----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CEDSetupGuide::OnEvent(int control_id, int event_code, void* param) {
  switch (event_code) {
    case kSkinEventClick:
      switch (control_id) {
        case kFolderBox: RefreshFreeSpace(); break;
        case kBrowseButton: OnBtnBrowse(); break;
        case kInstallButton: OnOptionNext(); break;
        case kBackButton: OnBtnBack(); break;
        case kCancelButton: OnInstallCancel(); break;
        case kTryNowButton: OnBtnTryNow(); break;
        default: break;
      }
      return kPageHandled;
    case kSkinEventDecorate:
    case kSkinEventRedecorate:
      InitDecorate();
      return kPageHandled;
    case kSkinEventWindowMessage:
      // SetupMessageOf gives null for window messages that are not setup reports; those need no
      // action but still count as handled.
      if (const SkinWindowMessage* message = SetupMessageOf(event_code, param)) {
        OnProcessSetupMsg(message->wParam);
      }
      return kPageHandled;
    case kSkinEventCloseRequest:
      // The answer travels back through |param|; the return value stays kPageNotHandled, unlike
      // for the other events handled here.
      WriteCloseFlag(param, DoCloseQuery());
      return kPageNotHandled;
    default:
      return kPageNotHandled;
  }
}

HRESULT STDMETHODCALLTYPE CEDSetupGuide::Invoke(BSTR text) {
  ComPtr<dyn_func> call = ParseNamedCallText(text);
  // Other call names are ignored but still answered with kPageHandled. A call without an argument
  // empties the folder and its box.
  if (call->name() == L"SetSetupDir") {
    install_folder_ = call->ArgOrEmpty(0);
    SetFolderBoxText(install_folder_);
  }
  return kPageHandled;
}

void CEDSetupGuide::OnAttach() {
  ListenTo(kInstallButton);
  ListenTo(kBackButton);
  ListenTo(kBrowseButton);
  ListenTo(kFolderBox);
  ListenTo(kCancelButton);
  ListenTo(kTryNowButton);
  animator_ = CreateProgressAnimator();
}

void CEDSetupGuide::InitDecorate() {
  GoToStep(1);
  if (window()) {
    if (ISkinView* box = window()->FindControl(kFolderBox, 1)) {
      ComPtr<ISkinEdit> edit;
      box->QueryInterface(IID_ISkinEdit, reinterpret_cast<void**>(edit.Receive()));
      if (edit) {
        SkinCharFormat format = {};
        format.mask = kFolderBoxFormatMask;
        // Copies at most 31 characters; the zeroed structure supplies the terminator.
        wcsncpy(format.face, L"Tahoma", 31);
        format.size = kFolderBoxFormatSize;
        edit->SetCharFormat(&format);
      }
    }
  }
  SetFolderBoxText(install_folder_);
  // Must follow the line that fills the box, because the free space is worked out from the box's
  // text and not from install_folder_.
  RefreshFreeSpace();
}

void CEDSetupGuide::OnTimer() {
  // Stops the timer before ending the run, so that it fires just once.
  KillTimer();
  OnCancel();
}

std::wstring CEDSetupGuide::FolderBoxText() const {
  ISkinView* box = window() ? window()->FindControl(kFolderBox, 1) : nullptr;
  if (!box) return std::wstring();
  ComPtr<ISkinEdit> edit;
  box->QueryInterface(IID_ISkinEdit, reinterpret_cast<void**>(edit.Receive()));
  if (!edit) return std::wstring();
  BSTR value = nullptr;
  if (FAILED(edit->GetText(&value))) return std::wstring();
  // Takes the length from the BSTR itself. A null BSTR gives an empty string, the same result as a
  // missing box or a failed read, so callers cannot tell these cases apart.
  std::wstring text = value ? std::wstring(value, ::SysStringLen(value)) : std::wstring();
  ::SysFreeString(value);
  return text;
}

void CEDSetupGuide::SetFolderBoxText(const std::wstring& text) { SetControlText(kFolderBox, text); }

// ---- The folder view -------------------------------------------------------------------

void CEDSetupGuide::RefreshFreeSpace() {
  std::wstring text = FolderBoxText();
  if (text.empty()) return;
  uint64_t free_bytes = 0;
  // The first two characters name the drive: "D:\Apps" gives "D:". The result is stored in MiB for
  // the room check in OnOptionNext.
  if (ReadFreeBytes(text.substr(0, 2), &free_bytes)) free_space_mib_ = BytesToMiB(free_bytes);
}

void CEDSetupGuide::OnBtnBrowse() {
  std::wstring folder;
  // A cancelled dialog leaves both the box and the free space as they were.
  if (!BrowseForFolder(&folder)) return;
  SetFolderBoxText(folder);
  RefreshFreeSpace();
}

void CEDSetupGuide::OnOptionNext() {
  // 1-3. The folder.
  install_folder_ = FromU16(NormalizeInstallFolder(ToU16(FolderBoxText())));
  // An empty result stands for a path that cannot be used, and the user stays in the folder view
  // to correct it.
  if (install_folder_.empty()) {
    ShowInputError(kUiInputErrorTitle, kUiBadPath);
    return;
  }
  // 4. Created with its parents; it stays when a later check fails. A
  // folder that is there already keeps its access list.
  if (FolderExists(install_folder_)) {
    Trace("CEDSetupGuide::OnOptionNext", install_folder_ + L": exists; its access list is kept as it is");
  } else if (!CreateFolderTree(install_folder_)) {
    Trace("CEDSetupGuide::OnOptionNext", L"cannot create " + install_folder_);
    ShowInputError(kUiInputErrorTitle, kUiBadPath);
    return;
  }
  // 5. Room.
  if (!HasRoomForInstall(free_space_mib_)) {
    ShowInputError(kUiErrorTitle, kUiNoRoom);
    return;
  }
  // 6. A running client.
  if (!CloseRunningClient()) return;
  // 7-8. The extraction.
  GoToStep(2);
  EndGuardProcess();
  // Hands over created_folders_, which CreateFolderTree filled, along with the request. If the
  // request cannot be posted no report would ever come, so the run is ended at once.
  if (!RequestProductExtraction(WindowHandle(), install_folder_, __func__, created_folders_)) {
    FailRun();
    return;
  }
  if (step_ == 2) prompt_open_ = false;
}

// True means the install may go on. The two false cases differ: without a prompt the page stays
// open and the user can try again, while a refusal ends the run and hides the page.
bool CEDSetupGuide::CloseRunningClient() {
  if (!ClientRunning()) return true;
  zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupRetry", kPageSetupRetry);
  if (!prompt) {
    Trace("CEDSetupGuide::OnOptionNext", L"running-client prompt cannot be opened");
    return false;
  }
  InvokePage(prompt.Get(), MakeNamedCall(L"Install_Runing", nullptr, {L""}).Get());
  if (ShowPromptModal(prompt.Get()) != kPromptConfirm) {
    DoPostExitApp(false);
    HidePage();
    return false;
  }
  EndClientProcesses();
  return true;
}

void CEDSetupGuide::ShowInputError(int title_id, int text_id) {
  zem::win::ComPtr<ISkinWindow> tip = OpenPageWindow(CEDToolTips::kLayout, CEDToolTips::kPageId);
  if (!tip) {
    Trace("CEDSetupGuide::ShowInputError", L"error balloon cannot be opened");
    return;
  }
  HWND tip_window = tip->GetHwnd();
  // A balloon already on screen is brought forward, and restored first if minimised; it is not
  // created or bound a second time.
  if (tip_window && ::IsWindowVisible(tip_window)) {
    if (::IsIconic(tip_window)) ::ShowWindow(tip_window, SW_RESTORE);
    ::SetForegroundWindow(tip_window);
    return;
  }
  if (!tip->Create(CEDToolTips::kExStyle, CEDToolTips::kStyle, 0, 0)) {
    Trace("CEDSetupGuide::ShowInputError", L"error balloon cannot be created");
    return;
  }
  RECT box_rect = {0, 0, 0, 0};
  ISkinView* box = window() ? window()->FindControl(kFolderBox, 1) : nullptr;
  if (box) box->GetRect(&box_rect);
  // In client coordinates at first: a box whose left edge is at 40 and bottom at 90 gives the
  // point (60, 90), which ClientToScreen then converts. Without a box the rectangle stays zero and
  // the point is (20, 0).
  POINT point = {box_rect.left + kBalloonPointInset, box_rect.bottom};
  if (window()) window()->ClientToScreen(&point);
  BalloonAnchor anchor(point.x, point.y);
  std::wstring title = UiText(title_id);
  std::wstring text = UiText(text_id);
  std::wstring address = anchor.AddressText();
  // Arguments of a named call are strings, so the window handle is passed as a decimal number.
  std::wstring handle =
      std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(WindowHandle())));
  InvokePage(tip.Get(), MakeNamedCall(L"Bind", nullptr,
                                {title.c_str(), text.c_str(), L"tooltip_err", address.c_str(), handle.c_str()})
                      .Get());
}

// ---- Setup messages -----------------------------------------------------------------------

void CEDSetupGuide::OnProcessSetupMsg(WPARAM wparam) {
  win::AutoLock guard(PageLock());
  // Takes charge of the record before any early return, so that a posted record is freed even when
  // the run is quitting or a prompt is open.
  IncomingSetupMsg record(wparam);
  if (!record || quitting_) return;
  // A modal prompt keeps dispatching messages, so reports can arrive here while it is open.
  // Progress reports are dropped then; failed files and completions get their own treatment,
  // because losing one would leave the run stuck or incomplete.
  if (prompt_open_) {
    if (KeepFailedFileForLater(record.get())) return;
    held_completions_.KeepIfCompletion(*record.get());
    return;
  }
  HandleSetupMsg(*record.get());
}

// Works in two stages: the switch maps the report to a status text and a percentage, then the code
// below asks about a failed file and updates the view. The last steps have fixed values: 97 when
// extraction ends, 98 for the registry, 99 for a DLL and 100 for the shortcut. Also called by
// ReplayHeldCompletions with kept copies.
void CEDSetupGuide::HandleSetupMsg(SetupMsg& msg) {
  std::wstring status;
  int p = 0;
  switch (msg.code) {
    case setup_msgs::kMsgExtractStarted:
      status = UiText(kUiExtractStarted);
      p = 1;
      break;
    case setup_msgs::kMsgExtractFile:
      status = UiTextWithText(kUiExtracting, msg.text);
      // Counts the report before working out the percentage, so the first file is number 1. A file
      // that is written again after a retry counts again.
      p = FullInstallFilePercent(++g_extracted_count);
      break;
    case setup_msgs::kMsgExtractEnded:
      if (msg.value == 0) {
        FailRun();
        return;
      }
      // A file the user gave up on: the run is ending, and a product with a
      // file missing is never registered.
      if (copy_failed_) return;
      FinishSetup();
      // FinishSetup ends the run itself when the install worker cannot start; showing 97 percent
      // after that would be wrong.
      if (quitting_) return;
      status = UiText(kUiCopyDone);
      p = 97;
      break;
    case setup_msgs::kMsgRegistryWritten:
      status = UiTextWithText(kUiRegistryDone, msg.text);
      p = 98;
      break;
    case setup_msgs::kMsgDllRegistered:
      status = UiTextWithText(kUiDllRegistered, msg.text);
      p = 99;
      break;
    case setup_msgs::kMsgShortcutCreated:
      status = UiTextWithText(kUiShortcutDone, msg.text);
      p = 100;
      break;
    default:
      break;  // empty text, 0 (also 110 and 113)
  }

  if (msg.code == setup_msgs::kMsgExtractFile && msg.value == 0) {
    // The user gave up on a file and the run is ending: later files that
    // fail (a full drive fails them all) are not asked about again.
    if (copy_failed_) return;
    CopyRetryAnswer answer = AskToRetryCopy(*this, msg.text, "CEDSetupGuide::OnProcessSetupMsg");
    if (answer == CopyRetryAnswer::kNoPrompt) return;  // the worker skips the file
    if (answer == CopyRetryAnswer::kRetry) {
      // The sender waits for this handler and reads the field afterwards, so it must be set before
      // returning.
      msg.handled = 1;  // the worker writes the file again
      return;
    }
    // Giving up sets 100 so that the code below reaches GoToStep(3), which sees copy_failed_ and
    // starts the closing timer instead of showing the finish view.
    copy_failed_ = true;
    p = 100;
  }

  // Worked out before g_last_percent is overwritten. Going from 99 to 100 rises and opens the
  // finish view; a second report of 100 does not rise and leaves the view alone.
  bool rises = g_last_percent < p;
  if (ProgressShown(g_last_percent, p, g_extracted_count)) {
    SetProgress(p);
    status_text_ = status;
    SetControlText(kStatusText, status);
  }
  if (rises && p == 100) GoToStep(3);
  g_last_percent = p;
}

// Runs after a complete extraction. The runtime comes first, before the worker that registers the
// product is started, and the cancel button is disabled from here on. A start that fails ends the
// run through FailRun, which the caller notices by quitting_.
void CEDSetupGuide::FinishSetup() {
  EnsureVcRuntime();
  EnableControl(kCancelButton, false);
  if (!WindowHandle()) return;
  Trace("CEDSetupGuide::FinishSetup", L"install worker for " + install_folder_);
  if (!StartInstallWorker()) FailRun();
}

void CEDSetupGuide::SetProgress(int percent) { ShowInstallProgress(*this, kProgressBar, kPercentText, percent); }

// ---- Views and the end of the run -------------------------------------------------------

void CEDSetupGuide::GoToStep(int step) {
  if (step > 3) return;
  // Set before the controls change, because the close and cancel handlers choose their behaviour
  // by step_.
  step_ = step;
  if (step == 1) {
    SetControlHidden(window(), kFolderView, false);
    SetControlHidden(window(), kProgressView, true);
    SetControlHidden(window(), kFinishView, true);
  } else if (step == 2) {
    SetControlHidden(window(), kProgressView, false);
    SetControlHidden(window(), kFolderView, true);
    SetControlHidden(window(), kFinishView, true);
  } else if (step == 3) {
    if (copy_failed_) {
      Trace("CEDSetupGuide::GoToStep", L"copy failed: the run ends");
      // The timer leads to OnTimer and from there to OnCancel, which quits the run as abandoned.
      // Until then the progress view stays visible.
      BindTimerWindow(WindowHandle());
      SetTimer(kCopyFailedEndMs);
      return;
    }
    Trace("CEDSetupGuide::GoToStep", L"finish view");
    SetControlHidden(window(), kFinishView, false);
    SetControlHidden(window(), kFolderView, true);
    SetControlHidden(window(), kProgressView, true);
  }
}

// The tick boxes are read from the live controls, so this must happen before the page is hidden.
// Also called by DoCloseQuery when the window is closed in the finish view.
void CEDSetupGuide::OnBtnFinish() {
  if (IsControlTicked(window(), kStartAtBootBox)) CreateStartupEntry();
  if (IsControlTicked(window(), kStartNowBox)) {
    Trace("CEDSetupGuide::OnBtnFinish", L"client started");
    LaunchClient();
  }
  Trace("CEDSetupGuide::OnBtnFinish", L"build.ini removed");
  DeleteProductFile(BuildIniPathIn(install_folder_));
  Trace("CEDSetupGuide::OnBtnFinish", L"finished");
  DoPostExitApp(true);
  HidePage();
}

void CEDSetupGuide::OnBtnTryNow() {
  if (IsControlTicked(window(), kStartAtBootBox)) CreateStartupEntry();
  LaunchClient();
  DoPostExitApp(true);
  HidePage();
}

void CEDSetupGuide::OnBtnBack() {
  zem::win::ComPtr<ISkinWindow> welcome = OpenPageWindow(L"CEDSetupIndex", kPageSetupIndex);
  if (welcome && welcome->Create(kPageExStyle, kPageStyle, 0, 0)) {
    welcome->Show(1, SW_SHOWNORMAL);
  } else {
    Trace("CEDSetupGuide::OnBtnBack", L"welcome page cannot be opened");
  }
  // The page is hidden even when the welcome page could not be opened.
  HidePage();
}

void CEDSetupGuide::FailRun() {
  // Lets the failure path run once, however many reports lead here.
  if (quitting_) return;
  Trace(__func__, L"the product could not be installed");
  // Set before the failure notice opens, because the notice is modal and reports can still arrive
  // while it shows; OnProcessSetupMsg then drops them.
  quitting_ = true;
  held_completions_.Clear();
  if (InstallWorkerRunning()) StopInstallWorker();
  EndRunAsFailed(*this, true, __func__);
  HidePage();
}

// Posts the quit with one of two reasons. An unfinished run stops its install worker first; a
// finished one leaves the worker alone.
void CEDSetupGuide::DoPostExitApp(bool finished) {
  quitting_ = true;
  held_completions_.Clear();
  if (!finished && InstallWorkerRunning()) {
    Trace("CEDSetupGuide::DoPostExitApp", L"stopping the install worker");
    StopInstallWorker();
  }
  PostToMainDialog(setup_msgs::kCmdQuit, finished ? setup_msgs::kQuitFinished : setup_msgs::kQuitAbandoned);
}

void CEDSetupGuide::ReplayHeldCompletions() {
  // Take empties the store, so no record is handled twice.
  std::vector<SetupMsg> held = held_completions_.Take();
  win::AutoLock guard(PageLock());
  for (SetupMsg& msg : held) {
    // Checked before each record, since handling one can end the run: a kept end of extraction
    // starts the install worker, and a failure there sets quitting_.
    if (quitting_ || prompt_open_) break;
    HandleSetupMsg(msg);
  }
}

bool CEDSetupGuide::DoCloseQuery() {
  // In the finish view the product is already installed, so closing the window counts as finishing
  // and asks nothing.
  if (step_ == 3) {
    OnBtnFinish();
    return true;
  }
  Trace("CEDSetupGuide::DoCloseQuery", L"asking");
  CancelAnswer answer = AskToCancel(*this, step_ == 2, &prompt_open_, "CEDSetupGuide::DoCloseQuery");
  if (answer == CancelAnswer::kNoPrompt) {
    // The window closes: without a quit the hidden main dialog would keep
    // the run alive for ever.
    FailRun();
    return true;
  }
  if (answer == CancelAnswer::kConfirmed) {
    Trace("CEDSetupGuide::DoCloseQuery", L"cancelled by the user");
    DoPostExitApp(false);
    HidePage();
    return true;
  }
  // AskToCancel set the flag and leaves it to the page to clear it. This must come before the
  // replay, which stops at once while prompt_open_ is true.
  if (step_ == 2) prompt_open_ = false;
  ReplayHeldCompletions();
  return false;
}

void CEDSetupGuide::OnInstallCancel() {
  if (step_ == 3) return;
  CancelAnswer answer = AskToCancel(*this, step_ == 2, &prompt_open_, "CEDSetupGuide::OnInstallCancel");
  // The page stays open here, so the run simply goes on; DoCloseQuery has to end it in the same
  // case because its window closes.
  if (answer == CancelAnswer::kNoPrompt) return;
  if (answer == CancelAnswer::kConfirmed) {
    Trace("CEDSetupGuide::OnInstallCancel", L"cancelled by the user");
    DoPostExitApp(false);
    HidePage();
  }
  if (step_ == 2) prompt_open_ = false;
  // Replays only when the user goes on; after a confirmed cancel DoPostExitApp has already cleared
  // the kept records.
  if (answer != CancelAnswer::kConfirmed) ReplayHeldCompletions();
}

// Ends the run without asking the user, for the timer that GoToStep starts after a file was given
// up.
void CEDSetupGuide::OnCancel() {
  Trace("CEDSetupGuide::OnCancel", L"the run ends unfinished");
  bool progress = step_ == 2;
  if (progress) prompt_open_ = true;
  PostToMainDialog(setup_msgs::kCmdPause, 0);
  PostToMainDialog(setup_msgs::kCmdResume, 0);
  DoPostExitApp(false);
  HidePage();
  if (progress) prompt_open_ = false;
}

void CEDSetupGuide::HidePage() { HidePageWindow(*this); }

// ---- Machine actions -----------------------------------------------------------------------

bool CEDSetupGuide::ReadFreeBytes(const std::wstring& drive, uint64_t* free_bytes) {
  return system::ReadFreeDiskBytes(drive, free_bytes);
}

bool CEDSetupGuide::BrowseForFolder(std::wstring* folder) {
  // The new dialog style needs COM on this thread for the dialog's life.
  zem::win::ScopedComInit com;
  std::vector<wchar_t> own_path(MAX_PATH + 1, L'\0');
  ::GetModuleFileNameW(nullptr, own_path.data(), MAX_PATH);
  std::wstring title = UiText(kUiChooseFolder);
  BROWSEINFOW info = {};
  info.hwndOwner = WindowHandle();
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = &BrowseCallback;
  // The callback gets this pointer as its |data|, so own_path has to outlive the dialog call.
  info.lParam = reinterpret_cast<LPARAM>(own_path.data());
  ScopedItemIdList chosen(::SHBrowseForFolderW(&info));
  if (!chosen) return false;
  wchar_t path[MAX_PATH + 1] = {};
  // Fails for a chosen item that has no file system path; |*folder| is then left untouched, as it
  // is on cancel.
  if (!::SHGetPathFromIDListW(chosen.Get(), path)) return false;
  *folder = path;
  return true;
}

bool CEDSetupGuide::FolderExists(const std::wstring& folder) {
  DWORD attributes = ::GetFileAttributesW(folder.c_str());
  // INVALID_FILE_ATTRIBUTES also contains the directory bit, so it has to be ruled out before that
  // bit is tested.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CEDSetupGuide::CreateFolderTree(const std::wstring& folder) {
  // Outside Program Files the folders made here are writable by
  // administrators only (system/install_folder.h). A file of that name is
  // no folder to install into.
  return system::PrepareInstallFolder(folder, true, &created_folders_) != system::InstallFolderPrep::kFailed &&
         FolderExists(folder);
}

bool CEDSetupGuide::ClientRunning() { return system::FindProcessByName(system::ClientExeName().c_str(), nullptr); }

void CEDSetupGuide::EndClientProcesses() {
  system::KillProcessesByName(system::ClientExeName().c_str());
  system::KillProcessesByName(system::kGuardExeName);
}

void CEDSetupGuide::EndGuardProcess() {
  static_cast<void>(system::KillGuardProcess());  // false: none was running
}

void CEDSetupGuide::EnsureVcRuntime() { InstallVcRuntimeIfMissing(install_folder_, "CEDSetupGuide::FinishSetup"); }

bool CEDSetupGuide::StartInstallWorker() {
  InstallWorkerChoices choices;
  // The start-up entry is not left to the worker: the finish view offers it as a tick box, and
  // OnBtnFinish or OnBtnTryNow creates it.
  choices.startup_shortcut = false;
  choices.desktop_shortcut = want_desktop_shortcut_;
  choices.quick_launch_shortcut = want_quick_launch_;
  choices.program_group_shortcut = true;
  // The qualifier is needed, because inside the class the plain name would find this member
  // function and not the free function.
  return pages::StartInstallWorker(install_, WindowHandle(), install_folder_, choices);
}

void CEDSetupGuide::LaunchClient() { LaunchClientIn(install_folder_); }

void CEDSetupGuide::CreateStartupEntry() {
  // A failure is just traced; the finish buttons carry on with the client's start and the quit.
  if (!system::CShortCut::CreateStartupShortcut(install_folder_, system::LinkScopeOfThisRun())) {
    Trace("CEDSetupGuide::CreateStartupEntry", L"the start-up value could not be written");
  }
}

bool CEDSetupGuide::DeleteProductFile(const std::wstring& path) { return ::DeleteFileW(path.c_str()) != FALSE; }

bool CEDSetupGuide::InstallWorkerRunning() { return install_.IsRunning(); }

void CEDSetupGuide::StopInstallWorker() {
  static_cast<void>(install_.Stop());  // -4: it had ended already
}

}  // namespace zem::ui::pages
