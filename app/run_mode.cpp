/*
 * Opens the run's first page and settles whether it can be seen. The plug-in notice comes first
 * because it may change no_show and the session's plug_in mark, and both feed the choice of the
 * run kind. That kind then picks the named call for the welcome page and whether its window is
 * shown. A notice that cannot be opened leaves the run as it was, while a welcome page that cannot
 * be opened or created returns false.
 */
#include "app/run_mode.h"

#include "base/win/com_ptr.h"
#include "base/win/scoped_com_memory.h"
#include "base/win/trace.h"
#include "skin_api/skin_interfaces.h"
#include "ui/win/page_base2.h"
#include "ui/win/view_factory.h"

namespace zem::app {
namespace {

using zem::win::ComPtr;
using zem::win::Trace;

// Window styles: the plug-in notice has no minimise box, the welcome page has.
constexpr DWORD kNoticeStyle = 0x80C80000;
constexpr DWORD kWelcomeStyle = 0x80CA0000;

// A failed GetName or a null name gives an empty pair of quotes, so the trace line can still be
// written.
std::wstring CallName(ui::dyn_func* call) {
  zem::win::ScopedBstr name;
  std::wstring text;
  if (SUCCEEDED(call->GetName(name.Receive())) && name) text = name.Get();
  return L"\"" + text + L"\"";
}

void ShowPlugInNotice(run::RunSession& session, HWND main_window, int32_t& no_show) {
  ComPtr<ui::ISkinWindow> notice =
      ui::OpenPageWindow(L"CEDUpdateInstallAutomatically", ui::kPageUpdateInstallAuto);
  if (!notice || !notice->Create(0, kNoticeStyle, 0, 0)) {
    Trace(__func__, L"the plug-in notice could not be opened; the run stays as it is");
    return;
  }
  Trace(__func__, L"plug-in notice shown");
  notice->ShowModal(main_window, 0);
  // Reached only after ShowModal has returned, whatever its result; no_show is a reference, so the
  // caller sees the 1 too.
  no_show = 1;
  session.mutable_context().plug_in = true;
}

}  // namespace

bool SelectRunMode(run::RunSession& session, HWND main_window, int32_t plugs_man, int32_t& no_show,
                   int32_t usb_phone, std::wstring install_mode, std::wstring phone_folder) {
  session.SetMainDialog(main_window);
  if (plugs_man) ShowPlugInNotice(session, main_window, no_show);

  ComPtr<ui::ISkinWindow> welcome = ui::OpenPageWindow(L"CEDSetupIndex", ui::kPageSetupIndex);
  if (!welcome) {
    Trace(__func__, L"the welcome page could not be opened");
    return false;
  }

  // The kind this run was asked for, told to the welcome page as a named
  // call (a plug-in run whose notice showed is a silent one).
  const run::InstallRunKind kind = run::DecideInstallRunKind(
      run::RunRequestOf(no_show, session.context().plug_in, usb_phone, install_mode));
  ComPtr<ui::dyn_func> call;
  // A plug-in run gets the same call as a silent one; kNormal leaves the call null, so nothing is
  // sent.
  switch (kind) {
    case run::InstallRunKind::kHandset:
      call = ui::MakeNamedCall(L"UsbPhone", nullptr, {phone_folder.c_str()});
      break;
    case run::InstallRunKind::kSilent:
    case run::InstallRunKind::kPlugIn:
      call = ui::MakeNamedCall(L"NOSHOW", nullptr, {L""});
      break;
    case run::InstallRunKind::kIncremental:
      call = ui::MakeNamedCall(L"Incremental", nullptr, {L""});
      break;
    case run::InstallRunKind::kNormal:
      break;
  }
  if (call) {
    // Sent before Create, so the call arrives before the page's window is made. A failed delivery
    // is only traced and the run goes on.
    HRESULT delivered = ui::InvokePage(welcome.Get(), call.Get());
    Trace(__func__, L"named call " + CallName(call.Get()) +
                               (SUCCEEDED(delivered) ? L" delivered" : L" dropped: no IInvoke"));
  } else {
    Trace(__func__, L"normal run");
  }

  if (!welcome->Create(0, kWelcomeStyle, 0, 0)) {
    Trace(__func__, L"the welcome page's window could not be created");
    return false;
  }
  const bool visible = kind == run::InstallRunKind::kNormal;
  welcome->Show(1, visible ? SW_SHOWNORMAL : SW_HIDE);
  Trace(__func__, visible ? L"welcome page shown" : L"welcome page hidden");
  return true;
}

}  // namespace zem::app
