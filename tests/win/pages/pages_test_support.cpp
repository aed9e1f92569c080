/*
 * Gives the page tests one process-wide set of recording machine, session and page table, rebuilt
 * for each test, with helpers that read controls and act inside modal loops. SetUp loads the
 * engine, then makes the machine, the session and the page table in that order, since each is
 * passed to the next. The accessors for the session and its context work only between SetUp and
 * TearDown. The registry helpers stand apart and go through this process's HKEY_LOCAL_MACHINE.
 */
#include "pages_test_support.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/product_names.h"
#include "base/win/com_ptr.h"
#include "pages/setup_pages.h"
#include "run/win/run_context.h"
#include "run/win/tray_icon.h"
#include "tests/win/common/setup_module_files.h"
#include "ui/win/skin_engine_loader.h"

namespace zem::ui::pages::testing {

using zem::win::ComPtr;

// ---- The fixture -------------------------------------------------------------------

namespace {

// The page table with the test's own pages in some rows.
class TestPages : public SetupPages {
 public:
  using SetupPages::SetupPages;
  page_base2* CreatePage(int page_id) override {
    // An override wins over the table's row; with only 2406 overridden, 2401 still gets its real
    // page.
    auto it = overrides.find(page_id);
    return it != overrides.end() ? it->second(session()) : SetupPages::CreatePage(page_id);
  }
  std::map<int, std::function<page_base2*(RunSession&)>> overrides;
};

struct Fixture {
  RecordingMachine machine;
  std::unique_ptr<RunSession> session;
  std::unique_ptr<TestPages> pages;
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

}  // namespace

RecordingMachine& Machine() { return TheFixture().machine; }
RunSession& Session() { return *TheFixture().session; }
RunContext& Context() { return Session().mutable_context(); }
std::vector<ShellCall>& ShellCalls() { return Machine().shell_calls; }
void ClearShellCalls() { ShellCalls().clear(); }

void OverridePage(int page_id, std::function<page_base2*(RunSession&)> create) {
  // Kept in the page table object, so it goes when TearDown drops that object; a second call for
  // the same ID replaces the first.
  TheFixture().pages->overrides[page_id] = std::move(create);
}

void PagesTest::SetUp() {
  ReleaseAllPages();
  ASSERT_EQ(LoadSkinEngine(zem::test::SetupModuleFolder()), SkinEngineLoad::kLoaded);
  Fixture& fixture = TheFixture();
  fixture.machine = RecordingMachine();
  RunContext context = DefaultRunContext();
  context.setup_module_folder = zem::test::SetupModuleFolder();
  fixture.session = std::make_unique<RunSession>(std::move(context), fixture.machine);
  fixture.pages = std::make_unique<TestPages>(*fixture.session);
}

void PagesTest::TearDown() {
  Fixture& fixture = TheFixture();
  CTrayICon& tray = fixture.session->tray_icon();
  if (tray.started()) tray.Stop();
  UnloadSkinEngine();  // the pages go before their session
  fixture.pages.reset();
  fixture.session.reset();
}

ISkinView* RootView(ISkinWindow* window) {
  if (!window) return nullptr;
  ComPtr<ISkinView> view = zem::win::As<ISkinView>(window);
  return view.Get();  // borrowed: the window object keeps its root alive
}

// The bracketed results keep a missing control, or one without the text interface, apart from a
// control whose text is empty.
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

// A missing control gives all bits set, so testing a single state bit would succeed for it.
DWORD ControlState(ISkinView* root, int id) {
  ISkinView* control = root ? root->FindControl(id, 1) : nullptr;
  return control ? control->GetState() : 0xFFFFFFFF;
}

namespace {
std::function<void()>* g_inside = nullptr;
UINT_PTR g_inside_timer = 0;

// Thread timers repeat, so the callback kills its own before the action can enter a loop that
// would fire it again.
void CALLBACK InsideTimer(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (id != g_inside_timer || !g_inside) return;
  // Both globals are cleared before the action runs, so the action may itself call
  // RunWithActionInside, and the outer call then finds no timer to kill.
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
  // Still set only when run() returned before the timer fired; the action is then dropped.
  if (g_inside_timer) ::KillTimer(nullptr, g_inside_timer);
  g_inside_timer = 0;
  g_inside = nullptr;
}

ScratchHklm::ScratchHklm() {
  path_ = L"Software\\ZEM page tests\\" + std::to_wstring(::GetCurrentProcessId());
  ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  // HKEY_LOCAL_MACHINE is redirected only once the scratch key exists; ok() is false if either
  // step failed.
  ok_ = ::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          key_.Receive(), nullptr) == ERROR_SUCCESS &&
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_.Get()) == ERROR_SUCCESS;
}

ScratchHklm::~ScratchHklm() {
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  // An open handle would keep the key alive after its deletion, and the parent can go only when it
  // has no subkeys left.
  key_.Reset();
  ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ZEM page tests");
}

// Needs a live ScratchHklm for the value to land in the scratch key. The size includes the
// terminating null: three characters take (3 + 1) * 2 = 8 bytes.
void SetRegisteredUninstaller(const std::wstring& value) {
  win::ScopedRegKey key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEM", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr),
            ERROR_SUCCESS);
  ::RegSetValueExW(key.Get(), L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace zem::ui::pages::testing
