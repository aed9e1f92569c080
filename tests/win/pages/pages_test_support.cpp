#include "pages_test_support.h"

#include "base/win/com_ptr.h"
#include "tests/win/common/setup_module_files.h"
#include "ui/pages/run_context.h"
#include "ui/pages/setup_one_key.h"
#include "ui/pages/setup_pages.h"
#include "ui/pages/tray_icon.h"
#include "ui/win/skin_engine_loader.h"

namespace zem::ui::pages::testing {

using zem::win::ComPtr;

std::vector<ShellCall>& ShellCalls() {
  static std::vector<ShellCall> calls;
  return calls;
}

void ClearShellCalls() { ShellCalls().clear(); }

BOOL WINAPI RecordShellCall(DWORD message, PNOTIFYICONDATAW data) {
  ShellCalls().push_back({message, *data});
  return TRUE;
}

void PagesTest::SetUp() {
  ReleaseAllPages();
  SetMainDialogWindow(nullptr);
  ASSERT_EQ(LoadSkinEngine(zem::test::SetupModuleFolder()), SkinEngineLoad::kLoaded);
  RegisterSetupPages();
  RunContext context = DefaultRunContext();
  context.setup_module_folder = zem::test::SetupModuleFolder();
  SetRunContext(context);
  CTrayICon::SetShellNotifyForTesting(&RecordShellCall);
  ClearShellCalls();
  CEDSetupOneKey::ResetRunCountersForTesting();
}

void PagesTest::TearDown() {
  CTrayICon& tray = SetupTrayIcon();
  if (tray.started()) tray.Stop();
  tray.SetOwner(nullptr);
  tray.SetInstallMode(false);
  tray.SetPercent(0);
  UnloadSkinEngine();
  RegisterSetupPages();
  SetRunContext(DefaultRunContext());
  CTrayICon::SetShellNotifyForTesting(nullptr);
  SetMainDialogWindow(nullptr);
  CEDSetupOneKey::ResetRunCountersForTesting();
}

ISkinView* RootView(ISkinWindow* window) {
  if (!window) return nullptr;
  ComPtr<ISkinView> view = zem::win::As<ISkinView>(window);
  return view.Get();  // borrowed: the window object keeps its root alive
}

std::wstring ControlText(ISkinView* root, int id) {
  ISkinView* control = root ? root->FindControl(id, 1) : nullptr;
  if (!control) return L"<missing>";
  ComPtr<ISkinText> text = zem::win::As<ISkinText>(control);
  if (!text) return L"<no text>";
  BSTR value = nullptr;
  text->GetText(&value);
  std::wstring result = value ? value : L"";
  ::SysFreeString(value);
  return result;
}

std::wstring EditText(ISkinView* root, int id) {
  ISkinView* control = root ? root->FindControl(id, 1) : nullptr;
  if (!control) return L"<missing>";
  ComPtr<ISkinEdit> edit = zem::win::As<ISkinEdit>(control);
  if (!edit) return L"<no edit>";
  BSTR value = nullptr;
  edit->GetText(&value);
  std::wstring result = value ? value : L"";
  ::SysFreeString(value);
  return result;
}

int ProgressPosition(ISkinView* root, int id) {
  ISkinView* control = root ? root->FindControl(id, 1) : nullptr;
  if (!control) return -1;
  ComPtr<ISkinProgress> progress = zem::win::As<ISkinProgress>(control);
  return progress ? progress->GetPosition() : -1;
}

DWORD ControlState(ISkinView* root, int id) {
  ISkinView* control = root ? root->FindControl(id, 1) : nullptr;
  return control ? control->GetState() : 0xFFFFFFFF;
}

namespace {
std::function<void()>* g_inside = nullptr;
UINT_PTR g_inside_timer = 0;

void CALLBACK InsideTimer(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (id != g_inside_timer || !g_inside) return;
  g_inside_timer = 0;
  std::function<void()> action = *g_inside;
  g_inside = nullptr;
  action();
}
}  // namespace

void RunWithActionInside(const std::function<void()>& run, const std::function<void()>& inside, UINT delay_ms) {
  std::function<void()> action = inside;
  g_inside = &action;
  g_inside_timer = ::SetTimer(nullptr, 0, delay_ms, &InsideTimer);
  run();
  if (g_inside_timer) ::KillTimer(nullptr, g_inside_timer);
  g_inside_timer = 0;
  g_inside = nullptr;
}

ScratchHklm::ScratchHklm() {
  path_ = L"Software\\ZEM page tests\\" + std::to_wstring(::GetCurrentProcessId());
  ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  ok_ = ::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          key_.Receive(), nullptr) == ERROR_SUCCESS &&
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_.Get()) == ERROR_SUCCESS;
}

ScratchHklm::~ScratchHklm() {
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  key_.Reset();
  ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ZEM page tests");
}

void SetRegisteredUninstaller(const std::wstring& value) {
  win::ScopedRegKey key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEM", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr),
            ERROR_SUCCESS);
  ::RegSetValueExW(key.Get(), L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace zem::ui::pages::testing
