/*
 * Runs the removal of an installation as three views: confirm, progress, done. Decoration settles
 * the folder and whether the run is unattended; OK or an unattended start then deals with a
 * running client, shows the progress view and sets a timer. When it fires, the worker is
 * configured and started, and its reports come back as window messages that HandleSetupMsg turns
 * into percent and text. The report worth 100 brings the done view, where an unattended run uses
 * the same timer to quit. The flags set by Invoke must be in place before decoration, which reads
 * them.
 */
#include "ui/pages/setup_uninstall.h"

#include <windows.h>

#include "base/win/critical_section.h"
#include "base/win/trace.h"
#include "system/environment.h"
#include "system/product_names.h"
#include "system/reg_process.h"
#include "ui/pages/run_context.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {
namespace {

using zem::win::ComPtr;
using zem::win::Trace;

// Texts.
constexpr int kUiDeleting = 759;          // "正在删除：%s"
constexpr int kUiDllUnregistering = 696;  // "反注册DLL文件%s"
constexpr int kUiDeletingLogFile = 721;   // "正在删除日志文件：%s"
constexpr int kUiUninstalled = 673;       // "您成功卸载Nubiset,谢谢使用！"

// Run-wide counters (user-interface thread only).
int g_deleted_count = 0;
// Percent of the latest report, whether or not it was shown; HandleSetupMsg compares the next
// report with it.
int g_last_percent = 0;

std::wstring WithoutTrailingBackslashes(std::wstring folder) {
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

std::wstring ExecutableFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A return of 0 is a failure, and a return equal to the buffer size means the path was cut off.
  // Both give an empty folder rather than a wrong one to remove.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring full(path, length);
  size_t slash = full.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash);
}

}  // namespace

std::wstring UninstallModuleFolder(const std::wstring& uninstall_folder) {
  std::wstring folder = WithoutTrailingBackslashes(uninstall_folder);
  // The test comes after trimming, so a path made only of backslashes also falls back to the
  // executable's folder.
  return folder.empty() ? ExecutableFolder() : folder;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  std::wstring left = WithoutTrailingBackslashes(a);
  std::wstring right = WithoutTrailingBackslashes(b);
  // Without this test two empty paths would compare equal, and an unknown folder would pass for
  // the recorded one.
  if (left.empty() || right.empty()) return false;
  // TRUE ignores case, and the ordinal comparison does not depend on the user's locale: "D:\App\"
  // and "d:\app" are the same folder.
  return ::CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

// ---- Counters and the percent table ---------------------------------------------

int CEDSetupUninstall::deleted_count() { return g_deleted_count; }
int CEDSetupUninstall::last_percent() { return g_last_percent; }

void CEDSetupUninstall::ResetRunCountersForTesting() {
  g_deleted_count = 0;
  g_last_percent = 0;
}

int CEDSetupUninstall::FileRemovedPercent(int k) {
  // Integer division moves the bar one percent per 28 reports: k = 27 gives 3, k = 28 gives 4, and
  // k = 2604 reaches 96. The cap keeps file reports below the fixed 98, 99 and 100 of the later
  // steps, however many files there are.
  int p = k / 28 + 3;
  return p > 96 ? 96 : p;
}

// ---- Life ---------------------------------------------------------------------------------

CEDSetupUninstall::CEDSetupUninstall() = default;

CEDSetupUninstall::~CEDSetupUninstall() {
  // The worker reports to this page's window and reads the engine's texts:
  // it must be done before either goes away.
  static_cast<void>(uninstall_.WaitForEnd(INFINITE));  // never times out
}

// ---- Page interfaces ------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CEDSetupUninstall::OnEvent(int control_id, int event_code, void* param) {
  switch (event_code) {
    case kSkinEventClick:
      if (control_id == kOkButton) {
        OnBtnStartUninstall();
      } else if (control_id == kCancelButton) {
        Trace("CEDSetupUninstall::OnEvent", L"cancelled by the user");
        QuitAndHide(setup_msgs::kQuitAbandoned);
      } else if (control_id == kFinishButton) {
        QuitAndHide(DoneReason());
      }
      return kPageHandled;
    case kSkinEventDecorate:
    case kSkinEventRedecorate:
      InitDecorate();
      return kPageHandled;
    case kSkinEventWindowMessage:
      if (const SkinWindowMessage* message = SetupMessageOf(event_code, param)) {
        OnProcessSetupMsg(message->wParam);
      }
      return kPageHandled;
    case kSkinEventCloseRequest:
      // The answer travels through param, not through the return value. DoCloseQuery has already
      // posted the quit when it answers true.
      WriteCloseFlag(param, DoCloseQuery());
      return kPageNotHandled;
    default:
      return kPageNotHandled;
  }
}

HRESULT STDMETHODCALLTYPE CEDSetupUninstall::Invoke(BSTR text) {
  ComPtr<dyn_func> call = ParseNamedCallText(text);
  const std::wstring& name = call->name();
  // Only sets flags; InitDecorate acts on them. An unknown name changes nothing and still counts
  // as handled.
  if (name == L"NOSHOW") {
    silent_ = true;
  } else if (name == L"NODeleteTemp") {
    unattended_ = true;
  }
  return kPageHandled;
}

void CEDSetupUninstall::OnAttach() {
  ListenTo(kOkButton);
  ListenTo(kCancelButton);
  ListenTo(kFinishButton);
}

void CEDSetupUninstall::InitDecorate() {
  GoToStep(kStepConfirm);
  std::wstring recorded = system::GetInstalledFolderFromReg();
  module_folder_ = UninstallModuleFolder(CurrentRunContext().uninstall_folder);
  // SameFolder matches an empty path with nothing, so an empty recorded folder also leads here.
  // Both flags are set together: a removal outside the recorded folder is therefore always
  // unattended, and the confirmed branch of StartUninstallWorker never has to deal with one.
  if (!SameFolder(module_folder_, recorded)) {
    Trace("CEDSetupUninstall::InitDecorate",
          module_folder_ + L" is not the recorded install folder (" + recorded + L"): unattended");
    unattended_ = true;
    outside_install_folder_ = true;
  }
  if (silent_ || unattended_) OnBtnStartUninstall();
}

void CEDSetupUninstall::OnTimer() {
  // Makes the timer one-shot. It serves two delays, and step_ tells them apart: in the progress
  // view it starts the worker, while auto_finish_ is set only once the done view is reached. Left
  // running, it would start the worker again at the next tick.
  KillTimer();
  if (step_ == kStepProgress) StartUninstallWorker();
  if (auto_finish_) {
    Trace("CEDSetupUninstall::OnTimer", L"unattended end");
    QuitAndHide(DoneReason());
  }
}

// ---- The removal ------------------------------------------------------------------------

void CEDSetupUninstall::OnBtnStartUninstall() {
  if (ClientRunning() && silent_) {
    // A silent removal has nobody to ask: it closes the client, as the
    // installer's silent runs do.
    Trace("CEDSetupUninstall::OnBtnStartUninstall", L"silent: closing the running client");
    EndClientProcesses();
  } else if (ClientRunning()) {
    // Unattended runs that are not silent come here too and wait for the user's answer. If the
    // prompt cannot be opened, the method returns with the confirm view still up and no quit
    // posted.
    zem::win::ComPtr<ISkinWindow> prompt = OpenPageWindow(L"CEDSetupRetry", kPageSetupRetry);
    if (!prompt) {
      Trace("CEDSetupUninstall::OnBtnStartUninstall", L"running-client prompt cannot be opened");
      return;
    }
    InvokePage(prompt.Get(), MakeNamedCall(L"Uninstall_Runing", nullptr, {L""}).Get());
    if (ShowPromptModal(prompt.Get()) != kPromptConfirm) {
      Trace("CEDSetupUninstall::OnBtnStartUninstall", L"the user keeps the running client");
      QuitAndHide(setup_msgs::kQuitAbandoned);
      return;
    }
    EndClientProcesses();
  }
  // The choice is stored now because the worker is configured only later, when the timer fires.
  delete_user_info_ = IsControlTicked(window(), kDeleteUserInfoBox);
  GoToStep(kStepProgress);
  BindTimerWindow(WindowHandle());
  SetTimer(kWorkerStartMs);
}

void CEDSetupUninstall::StartUninstallWorker() {
  // The worker's fields are all filled in before LaunchUninstallWorker starts its thread.
  uninstall_.notifyWindow = WindowHandle();
  uninstall_.installFolder = module_folder_;
  if (!silent_ && !unattended_) {
    uninstall_.removeProfile = delete_user_info_ ? 1 : 0;
    uninstall_.skipUnregistration = 0;
    uninstall_.removeShortcutsAndRegistry = 1;
  } else {
    // Drops a tick read from the box, so that DoneReason does not report deleted user information
    // for a run that keeps the profile.
    delete_user_info_ = false;
    uninstall_.removeProfile = 0;
    uninstall_.removeShortcutsAndRegistry = outside_install_folder_ ? 0 : 1;
    uninstall_.skipUnregistration = outside_install_folder_ ? 1 : 0;
  }
  Trace("CEDSetupUninstall::StartUninstallWorker",
        module_folder_ + L": profile " + std::to_wstring(uninstall_.removeProfile) + L", shortcuts and registry " +
            std::to_wstring(uninstall_.removeShortcutsAndRegistry) + L", unregistration skipped " +
            std::to_wstring(uninstall_.skipUnregistration));
  if (!LaunchUninstallWorker()) {
    // Nothing would ever report: the progress view refuses to close, so the
    // run ends here as failed.
    Trace(__func__, L"the uninstall worker did not start: the run ends as failed");
    QuitAndHide(setup_msgs::kQuitPlainClose);
  }
}

// ---- Setup messages -----------------------------------------------------------------

void CEDSetupUninstall::OnProcessSetupMsg(WPARAM wparam) {
  win::AutoLock guard(PageLock());
  IncomingSetupMsg record(wparam);
  if (!record) return;
  HandleSetupMsg(*record.get());
}

void CEDSetupUninstall::HandleSetupMsg(const SetupMsg& msg) {
  std::wstring text;
  int p = 0;
  switch (msg.code) {
    case setup_msgs::kMsgRegistryRemoved:
      text = UiTextWithText(kUiDeleting, msg.text);
      p = 100;
      break;
    case setup_msgs::kMsgDllUnregistered:
      text = UiTextWithText(kUiDllUnregistering, msg.text);
      p = 3;
      break;
    case setup_msgs::kMsgShortcutRemoved:
      text = UiTextWithText(kUiDeleting, msg.text);
      p = 98;
      break;
    case setup_msgs::kMsgFileRemoved:
      text = msg.text;
      // The count goes up before the percent is taken, so the first file is k = 1.
      p = FileRemovedPercent(++g_deleted_count);
      break;
    case setup_msgs::kMsgFileRemovedAlt:
      text = UiTextWithText(kUiDeletingLogFile, msg.text);
      p = 99;
      break;
    default:
      break;  // empty text, 0
  }
  // Limits redrawing during long deletions: a report is shown when it raises the percent or when
  // the file count is a multiple of ten. With 28 files removed the percent rises from 3 to 4 and
  // is shown; the 29th, still at 4, is skipped; the 30th is shown for its count. While the count
  // is 0, every report passes.
  if (g_last_percent < p || g_deleted_count % 10 == 0) {
    SetProgress(p);
    status_text_ = text;
    SetControlText(kCurrentItemText, text);
  }
  // Of the codes above only kMsgRegistryRemoved yields 100, so that report alone ends the progress
  // view.
  if (p == 100) GoToStep(kStepDone);
  g_last_percent = p;
}

void CEDSetupUninstall::SetProgress(int percent) {
  if (percent > 100 || !window()) return;
  if (ISkinView* bar = window()->FindControl(kProgressBar, 1)) {
    ComPtr<ISkinProgress> progress;
    bar->QueryInterface(IID_ISkinProgress, reinterpret_cast<void**>(progress.Receive()));
    // A control without ISkinProgress leaves the pointer null and is only redrawn.
    if (progress) progress->SetPosition(percent);
    bar->Redraw(0, 0);
  }
  SetControlText(kPercentText, SubstituteNumber(L"%d%%", percent));
  if (ISkinView* label = window()->FindControl(kPercentText, 1)) label->Redraw(1, 0);
}

// ---- Views and the end of the run -----------------------------------------------------

void CEDSetupUninstall::GoToStep(int step) {
  if (step > kStepDone) return;
  step_ = step;
  SetControlHidden(window(), kConfirmView, step != kStepConfirm);
  SetControlHidden(window(), kProgressView, step != kStepProgress);
  SetControlHidden(window(), kDoneView, step != kStepDone);
  if (step != kStepDone) return;
  Trace("CEDSetupUninstall::GoToStep", L"done view");
  SetControlText(kHeaderText, UiText(kUiUninstalled));
  if (silent_ || unattended_) {
    // Set before the timer starts, as OnTimer quits only when it finds this flag. step_ is already
    // kStepDone, so that tick cannot launch the worker a second time.
    auto_finish_ = true;
    BindTimerWindow(WindowHandle());
    SetTimer(kAutoFinishMs);
  }
}

bool CEDSetupUninstall::DoCloseQuery() {
  // Closing now would destroy the page under a running worker, and the destructor would block the
  // interface thread until the worker ended.
  if (step_ == kStepProgress) return false;
  PostToMainDialog(setup_msgs::kCmdQuit, step_ == kStepConfirm ? setup_msgs::kQuitAbandoned : DoneReason());
  return true;
}

LPARAM CEDSetupUninstall::DoneReason() const {
  return delete_user_info_ ? setup_msgs::kQuitUninstalledWithData : setup_msgs::kQuitFinished;
}

void CEDSetupUninstall::QuitAndHide(LPARAM reason) {
  PostToMainDialog(setup_msgs::kCmdQuit, reason);
  HidePage();
}

void CEDSetupUninstall::HidePage() {
  // The window is hidden, not destroyed; the page and its worker live on until the destructor has
  // waited for the worker.
  if (ComPtr<ISkinWindow> own = SkinWindow()) own->Show(0, SW_HIDE);
}

// ---- Machine actions -------------------------------------------------------------------

bool CEDSetupUninstall::ClientRunning() {
  DWORD client_process = 0;
  return system::IsClientRunning(&client_process);
}

void CEDSetupUninstall::EndClientProcesses() {
  system::KillProcessesByName(system::ClientExeName().c_str());
  system::KillProcessesByName(system::kGuardExeName);
}

bool CEDSetupUninstall::LaunchUninstallWorker() {
  int result = uninstall_.Start();
  if (result != 0) Trace(__func__, L"not started: " + std::to_wstring(result));
  // Start returns 0 on success; any other value is traced and makes the caller end the run.
  return result == 0;
}

}  // namespace zem::ui::pages
