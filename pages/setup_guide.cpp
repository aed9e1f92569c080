/*
 * Drives the install wizard through its three views: folder choice, progress and finish. OnClick
 * keeps the folder view's buttons here and passes cancel and try-now to the run. OnOptionNext
 * takes the folder from the box, prepares it, checks room and a running client, and only then
 * begins the run. The run works from the plan UpdateRun gave it, so a change of install_folder_ or
 * of the shortcut wishes needs another UpdateRun before Begin. The run's phase decides the view:
 * ShowPhase shows it and step() reads it back.
 */
#include "pages/setup_guide.h"

#include <shlobj.h>

#include <type_traits>
#include <vector>

#include "base/win/com_ptr.h"
#include "base/win/critical_section.h"
#include "base/win/scoped_com_memory.h"
#include "base/win/scoped_resource.h"
#include "base/win/trace.h"
#include "pages/install_steps.h"
#include "pages/tool_tips.h"
#include "run/win/running_client.h"
#include "ui/install_folder_rules.h"
#include "ui/win/view_factory.h"

namespace zem::ui::pages {
namespace {

using zem::win::ComPtr;
using zem::win::Trace;

// Input errors and the folder dialog.
constexpr int kUiInputErrorTitle = 397;  // "输入错误"
constexpr int kUiBadPath = 739;          // "您输入的路径有误，请检查后重新输入！"
constexpr int kUiErrorTitle = 716;       // "错误"
constexpr int kUiNoRoom = 757;           // "您选择的盘符磁盘空间不足，请重新选择！"
constexpr int kUiFolderRefused = 791;    // a folder that holds files, or a link
constexpr int kUiChooseFolder = 706;     // "请选择路径:"

// The folder box's character format: size, colour, face and the four
// effect bits; Tahoma, 9 points.
constexpr uint32_t kFolderBoxFormatMask = 0xE000000F;
// In twentieths of a point: 9 * 20 = 180.
constexpr int32_t kFolderBoxFormatSize = 180;

// The balloon points 20 units right of the folder box's left edge, at its
// bottom edge.
constexpr int kBalloonPointInset = 20;

// Both conversions copy unit by unit; wchar_t has 16 bits on Windows, so surrogate pairs pass
// through unchanged.
std::wstring FromU16(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::u16string ToU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// The selection can be set only once the dialog exists, hence the wait for BFFM_INITIALIZED. TRUE
// says that |data|, the lParam of BROWSEINFOW, is a path string and not an item list.
int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

using ScopedItemIdList = zem::win::ScopedCoMem<std::remove_pointer_t<PIDLIST_ABSOLUTE>>;

}  // namespace

// ---- Life ------------------------------------------------------------------------------

CEDSetupGuide::CEDSetupGuide(RunSession& session)
    : InstallRunPage(session, InstallControls{kStatusText, kProgressBar, kPercentText, kCancelButton}),
      install_folder_(session.machine().DefaultInstallFolder()) {
  // Gives the run a plan for the default folder from the start; the base class, which owns the
  // run, is already constructed here.
  UpdateRun();
}

// Builds a complete new plan from the current folder, shortcut wishes and session facts instead of
// altering the old one.
void CEDSetupGuide::UpdateRun() {
  InstallChoices choices;
  choices.page = InstallPage::kWizard;
  choices.desktop_shortcut = want_desktop_shortcut_;
  choices.quick_launch_shortcut = want_quick_launch_;
  choices.folder = install_folder_;
  choices.limits = session().context().limits;
  run().SetPlan(BuildInstallPlan(InstallRunKind::kNormal, session().context().install_config, session().install_facts(),
                                 choices));
}

// ---- Page interfaces -----------------------------------------------------------------

void CEDSetupGuide::OnClick(int control_id) {
  switch (control_id) {
    case kFolderBox: RefreshFreeSpace(); break;
    case kBrowseButton: OnBtnBrowse(); break;
    case kInstallButton: OnOptionNext(); break;
    case kBackButton: OnBtnBack(); break;
    case kCancelButton: run().OnInstallCancel(); break;
    case kTryNowButton: run().OnBtnTryNow(); break;
    default: break;
  }
}

HRESULT STDMETHODCALLTYPE CEDSetupGuide::Invoke(BSTR text) {
  ComPtr<dyn_func> call = ParseNamedCallText(text);
  if (call->name() == L"SetSetupDir") {
    install_folder_ = call->ArgOrEmpty(0);
    SetFolderBoxText(install_folder_);
    UpdateRun();
  }
  // Calls with other names are ignored, yet reported as handled.
  return kPageHandled;
}

void CEDSetupGuide::OnAttach() {
  ListenTo(kInstallButton);
  ListenTo(kBackButton);
  ListenTo(kBrowseButton);
  ListenTo(kFolderBox);
  ListenTo(kCancelButton);
  ListenTo(kTryNowButton);
  // The base version creates the progress animation and would be skipped by this override
  // otherwise.
  InstallRunPage::OnAttach();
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
        // wcsncpy fills all 31 characters, the six letters and then zeros, so the name is
        // terminated.
        wcsncpy(format.face, L"Tahoma", 31);
        format.size = kFolderBoxFormatSize;
        edit->SetCharFormat(&format);
      }
    }
  }
  // The box must be filled first, because RefreshFreeSpace takes the drive from its text.
  SetFolderBoxText(install_folder_);
  RefreshFreeSpace();
}

// Reads what the box holds now, which can differ from install_folder_ until OnOptionNext takes it
// over. An empty string stands for an empty box as well as for a missing window, control or
// interface and a failed read.
std::wstring CEDSetupGuide::FolderBoxText() const {
  ISkinView* box = window() ? window()->FindControl(kFolderBox, 1) : nullptr;
  if (!box) return std::wstring();
  ComPtr<ISkinEdit> edit;
  box->QueryInterface(IID_ISkinEdit, reinterpret_cast<void**>(edit.Receive()));
  if (!edit) return std::wstring();
  zem::win::ScopedBstr value;
  if (FAILED(edit->GetText(value.Receive()))) return std::wstring();
  return zem::win::BstrText(value.Get());
}

void CEDSetupGuide::SetFolderBoxText(const std::wstring& text) { SetControlText(kFolderBox, text); }

// ---- The folder view -------------------------------------------------------------------

void CEDSetupGuide::RefreshFreeSpace() {
  std::wstring text = FolderBoxText();
  if (text.empty()) return;
  uint64_t free_bytes = 0;
  // The first two characters name the drive: "D:\Apps" gives "D:". A shorter text is passed whole,
  // as substr does not throw here. The figure is kept in MiB for the room check in OnOptionNext.
  if (session().machine().ReadFreeBytes(text.substr(0, 2), &free_bytes)) free_space_mib_ = BytesToMiB(free_bytes);
}

void CEDSetupGuide::OnBtnBrowse() {
  std::wstring folder;
  // A cancelled dialog leaves the box as it was.
  if (!BrowseForFolder(&folder)) return;
  SetFolderBoxText(folder);
  RefreshFreeSpace();
}

void CEDSetupGuide::OnOptionNext() {
  // 1-3. The folder.
  install_folder_ = FromU16(NormalizeInstallFolder(ToU16(FolderBoxText())));
  // An empty result means there is no folder to work with; the user stays on the folder view and
  // can correct the text.
  if (install_folder_.empty()) {
    ShowInputError(kUiInputErrorTitle, kUiBadPath);
    return;
  }
  // 4. Created with its parents; it stays when a later check fails. A
  // link, or a folder others may have filled, is no folder to install into.
  switch (PrepareFolder(install_folder_)) {
    case InstallFolderPrep::kRefused:
      ShowInputError(kUiInputErrorTitle, kUiFolderRefused);
      return;
    case InstallFolderPrep::kFailed:
      Trace(__func__, L"cannot create " + install_folder_);
      ShowInputError(kUiInputErrorTitle, kUiBadPath);
      return;
    default:
      break;
  }
  // 5. Room.
  if (!HasRoomForInstall(free_space_mib_)) {
    ShowInputError(kUiErrorTitle, kUiNoRoom);
    return;
  }
  // 6. A running client.
  const RunningClient client =
      EndRunningClient(session().machine(), session().machine().ClientProcessRunning(),
                       [this] { return AskToCloseClient(*this, L"Install_Runing", "OnBtnNext"); }, __func__);
  // The user could not be asked, so nothing is started and the page stays open.
  if (client == RunningClient::kNoPrompt) return;
  // Keeping the client gives up this install: the run gets its exit call, the page is hidden and
  // Begin is not reached.
  if (client == RunningClient::kKept) {
    run().DoPostExitApp(false);
    Hide();
    return;
  }
  // 7-8. The run.
  UpdateRun();
  // UpdateRun had to come first, since the folder was taken from the box after the previous plan
  // was built. The run also receives the folders that PrepareFolder recorded.
  run().Begin(created_folders_);
}

void CEDSetupGuide::ShowInputError(int title_id, int text_id) {
  zem::win::ComPtr<ISkinWindow> tip = OpenPageWindow(CEDToolTips::kLayout, CEDToolTips::kPageId);
  if (!tip) {
    Trace(__func__, L"error balloon cannot be opened");
    return;
  }
  HWND tip_window = tip->GetHwnd();
  // A balloon already on show is restored if minimised and brought forward, not created a second
  // time.
  if (tip_window && ::IsWindowVisible(tip_window)) {
    if (::IsIconic(tip_window)) ::ShowWindow(tip_window, SW_RESTORE);
    ::SetForegroundWindow(tip_window);
    return;
  }
  if (!tip->Create(CEDToolTips::kExStyle, CEDToolTips::kStyle, 0, 0)) {
    Trace(__func__, L"error balloon cannot be created");
    return;
  }
  RECT box_rect = {0, 0, 0, 0};
  ISkinView* box = window() ? window()->FindControl(kFolderBox, 1) : nullptr;
  if (box) box->GetRect(&box_rect);
  // In client coordinates first: a box with left 100 and bottom 240 gives (120, 240).
  // ClientToScreen then converts the point in place.
  POINT point = {box_rect.left + kBalloonPointInset, box_rect.bottom};
  if (window()) window()->ClientToScreen(&point);
  BalloonAnchor anchor(point.x, point.y);
  std::wstring title = UiText(title_id);
  std::wstring text = UiText(text_id);
  // The anchor is handed over as its address in text form, so the object has to live at least
  // until InvokePage has returned.
  std::wstring address = anchor.AddressText();
  std::wstring handle =
      std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(WindowHandle())));
  // The arguments are raw pointers into the named strings above; temporaries in their place could
  // be gone before the call is sent.
  InvokePage(tip.Get(), MakeNamedCall(L"Bind", nullptr,
                                {title.c_str(), text.c_str(), L"tooltip_err", address.c_str(), handle.c_str()})
                      .Get());
}

// ---- Views and the end of the run -------------------------------------------------------

int CEDSetupGuide::step() const {
  switch (run().phase()) {
    case InstallPhase::kChoosing: return 1;
    case InstallPhase::kProgress: return 2;
    case InstallPhase::kFinish: return 3;
  }
  // Reached only for a value outside the three phases, which counts as the folder view.
  return 1;
}

void CEDSetupGuide::GoToStep(int step) {
  // A number out of range changes nothing; going on would hide all three views at once.
  if (step < 1 || step > 3) return;
  SetControlHidden(window(), kFolderView, step != 1);
  SetControlHidden(window(), kProgressView, step != 2);
  SetControlHidden(window(), kFinishView, step != 3);
}

void CEDSetupGuide::ShowPhase(InstallPhase phase) {
  // This mapping is the reverse of step() and has to change together with it.
  GoToStep(phase == InstallPhase::kChoosing ? 1 : phase == InstallPhase::kProgress ? 2 : 3);
}

bool CEDSetupGuide::Ticked(InstallBox box) {
  return IsControlTicked(window(), box == InstallBox::kStartAtBoot ? kStartAtBootBox : kStartNowBox);
}

void CEDSetupGuide::OnBtnBack() {
  zem::win::ComPtr<ISkinWindow> welcome = OpenPageWindow(L"CEDSetupIndex", kPageSetupIndex);
  if (welcome && welcome->Create(kPageExStyle, kPageStyle, 0, 0)) {
    welcome->Show(1, SW_SHOWNORMAL);
  } else {
    // No page is left to end the run: the run fails instead of hanging
    // behind the hidden main dialog.
    Trace(__func__, L"welcome page cannot be opened");
    session().PostToMainDialog(protocol::kCmdQuit, protocol::kQuitPlainClose);
  }
  // Hidden in both cases, and last, so that the welcome page is already up when this one
  // disappears.
  Hide();
}

// ---- The folder dialog and the folder --------------------------------------------------------

bool CEDSetupGuide::BrowseForFolder(std::wstring* folder) {
  // A dialog supplied by the session context replaces the shell's entirely, and its result is
  // passed on unchanged.
  if (const auto& dialog = session().context().folder_dialog) return dialog(WindowHandle(), folder);
  // The new dialog style needs COM on this thread for the dialog's life.
  zem::win::ScopedComInit com;
  // The program's own path serves as the initial selection. The extra zeroed element keeps it
  // terminated even when the path fills MAX_PATH characters.
  std::vector<wchar_t> own_path(MAX_PATH + 1, L'\0');
  ::GetModuleFileNameW(nullptr, own_path.data(), MAX_PATH);
  std::wstring title = UiText(kUiChooseFolder);
  BROWSEINFOW info = {};
  info.hwndOwner = WindowHandle();
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = &BrowseCallback;
  // The shell passes this pointer to BrowseCallback, so own_path must outlive the
  // SHBrowseForFolderW call.
  info.lParam = reinterpret_cast<LPARAM>(own_path.data());
  ScopedItemIdList chosen(::SHBrowseForFolderW(&info));
  // Null when the user cancels; otherwise the item list is freed by its owner on return.
  if (!chosen) return false;
  wchar_t path[MAX_PATH + 1] = {};
  // Fails for an item without a file system path. |*folder| is written only on success.
  if (!::SHGetPathFromIDListW(chosen.Get(), path)) return false;
  *folder = path;
  return true;
}

InstallFolderPrep CEDSetupGuide::PrepareFolder(const std::wstring& folder) {
  // Outside Program Files the folders made here are writable by
  // administrators only (system/install_folder.h). A file of that name is
  // no folder to install into.
  const InstallFolderPrep prep = session().machine().PrepareInstallFolder(folder, true, &created_folders_);
  // Only a usable result is checked again and may turn into kFailed; a refusal passes through
  // unchanged, so that OnOptionNext can show its separate message.
  if (IsUsable(prep) && !session().machine().FolderExists(folder)) return InstallFolderPrep::kFailed;
  return prep;
}

}  // namespace zem::ui::pages
