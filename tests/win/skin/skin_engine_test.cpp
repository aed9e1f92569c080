// skin_core.dll under Wine, loaded from the staged setup module: the
// engine's objects and their reference counts, the view factory, the events
// pages receive through real windows and messages, modal prompts, the
// string table across threads, and the shipped layouts.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/win/com_object.h"
#include "base/win/com_ptr.h"
#include "base/win/scoped_resource.h"
#include "tests/win/common/message_pump.h"
#include "tests/win/common/setup_module_files.h"
#include "skin_api/skin_interfaces.h"

namespace zem::ui {
namespace {

using zem::win::As;
using zem::win::ComObject;
using zem::win::ComPtr;

// StubPage::OnEvent filters window messages by this number and the cross-thread test posts and
// sends it, so both sides have to agree on it.
constexpr UINT kSetupMsg = 2024;  // WM_SETUP_MSG

using zem::test::DrainMessages;
using zem::test::SetupModuleFolder;

// IUnknown has no getter for its count, so it is read from what Release returns after a balancing
// AddRef. An object held once gives 1: AddRef makes 2, Release returns 1. The object must be
// alive, and the figure is exact only while no other thread touches the count.
ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// Dispatches messages until |done| or a generous guard runs out.
bool PumpUntil(const std::function<bool()>& done) { return zem::test::PumpUntil(done, 20000); }

// ---------------------------------------------------------------------------
// A page that records what the engine tells it.

struct EventRecord {
  // The id the engine passes to OnEvent; for messages to the window itself the tests expect 0.
  int control;
  int code;
  // Filled, like |wparam|, for kSkinEventWindowMessage records; 0 for other events.
  UINT message;
  WPARAM wparam;
  // The thread OnEvent ran on, which lets a test prove that a message from a worker was still
  // delivered on the UI thread.
  DWORD thread;
};

// Attach registers the page with the root view and the controls in |listen|; from then on OnEvent
// appends to |events| and reacts as the public fields tell it. A test sets those fields
// (|end_codes|, |close_answer|, |close_flag|, |owner|) before it triggers the event, and reads the
// counters afterwards.
class StubPage final : public ComObject<StubPage, IViewListener, IViewDecorate> {
 public:
  // The count starts at 0, so that Share in Factory takes the first reference.
  explicit StubPage(int page_id) : ComObject(0), page_id_(page_id) {}

  // What |param| points to depends on |code|: a SkinWindowMessage for window messages, a single
  // BYTE flag for a close request. It must not be read before the code is known.
  HRESULT STDMETHODCALLTYPE OnEvent(int control, int code, void* param) override {
    EventRecord record = {control, code, 0, 0, ::GetCurrentThreadId()};
    if (code == kSkinEventWindowMessage) {
      auto* msg = static_cast<const SkinWindowMessage*>(param);
      record.message = msg->message;
      record.wparam = msg->wParam;
      // Leaving here skips the push_back below, so Count(kSkinEventWindowMessage) counts kSetupMsg
      // messages and nothing else.
      if (msg->message != kSetupMsg) return S_OK;  // only the interesting ones are kept
      // The sender's int is on another thread's side of a SendMessage; it can be written because
      // that sender stays blocked until this returns. A posted message passes 0 and is skipped.
      if (msg->lParam) *reinterpret_cast<int*>(msg->lParam) = 1;  // "handled"
    }
    // Recorded ahead of the reactions below, so an event that EndModal might bring about would
    // land after the click that caused it.
    events.push_back(record);
    if (code == kSkinEventClick) {
      // Sampled during the click, because the owner is enabled again by the time ShowModal
      // returns. With no |owner| set the result is false.
      owner_enabled_at_click = owner && ::IsWindowEnabled(owner);
      auto it = end_codes.find(control);
      // A button without an entry is recorded but does not end the prompt.
      if (it != end_codes.end()) {
        if (auto w = As<ISkinWindow>(window)) w->EndModal(it->second, 0);
      }
    }
    // The flag and the return value work together: S_OK keeps the window open, while with
    // E_NOTIMPL the flag decides. The engine hands the flag over as 1, so a page that writes 0 and
    // answers E_NOTIMPL also keeps its window.
    if (code == kSkinEventCloseRequest) {
      if (close_flag >= 0) *static_cast<BYTE*>(param) = static_cast<BYTE>(close_flag);
      return close_answer;
    }
    return S_OK;
  }
  // Each AddListener takes a reference on the page, so a page that listens to n controls gains n +
  // 1 references here. An id the layout lacks is passed over quietly and shows up as a lower
  // count.
  HRESULT STDMETHODCALLTYPE Attach(ISkinView* root) override {
    window = root;
    ++attach_count;
    for (int id : listen) {
      if (ISkinView* control = root->FindControl(id, 1)) control->AddListener(kSkinListenEvents, this);
    }
    return root->AddListener(kSkinListenEvents, this);
  }
  BSTR STDMETHODCALLTYPE GetDecorateName() override { return ::SysAllocString(L""); }
  // Takes Escape and leaves other keys to the engine by returning false.
  bool STDMETHODCALLTYPE PreTranslateKey(HWND, UINT message, WPARAM key, LPARAM, DWORD, LONG, LONG) override {
    if (key != VK_ESCAPE) return false;
    ++escapes;
    // The close is posted, not sent, so the key is finished first and the close request arrives
    // later through whichever loop is running.
    if (auto w = As<ISkinWindow>(window)) ::PostMessageW(w->GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  void STDMETHODCALLTYPE OnDetach() override { ++detach_count; }

  // Adds each comparison as 0 or 1, over all controls.
  int Count(int code) const {
    int n = 0;
    for (const EventRecord& e : events) n += e.code == code;
    return n;
  }
  int Clicks(int control) const {
    int n = 0;
    for (const EventRecord& e : events) n += e.code == kSkinEventClick && e.control == control;
    return n;
  }

  int page_id_;
  // Held without a reference: the window's views already reference the page as their listener, and
  // a counted pointer back would keep both alive in a cycle.
  ISkinView* window = nullptr;
  // Control ids to listen to. Factory fills this before it returns the page, as Attach reads it
  // while the window is being opened.
  std::vector<int> listen;
  std::vector<EventRecord> events;
  // Control id to the code its click passes to EndModal, which ShowModal then returns.
  std::map<int, int> end_codes;
  // By default the page does not decide, so the engine's flag closes the window.
  HRESULT close_answer = E_NOTIMPL;
  int close_flag = -1;  // -1: leave the flag as the engine set it
  // Set by the modal test to have its enabled state sampled at each click.
  HWND owner = nullptr;
  // Starts true so that the modal test fails if no click ever arrives to overwrite it.
  bool owner_enabled_at_click = true;
  int attach_count = 0;
  int detach_count = 0;
  int escapes = 0;
};

// The pages of this test run, in creation order; each keeps one reference
// here (like the installer's page list).
std::vector<ComPtr<StubPage>>& Pages() {
  // Emptied in TearDown after the manager is gone, so a test starts with an empty list and can
  // check its size.
  static std::vector<ComPtr<StubPage>> pages;
  return pages;
}
// Page ids the engine has asked Factory for, refused ones included. Tests clear it between steps
// to see whether the callback was reached at all.
std::vector<int>& CallbackIds() {
  static std::vector<int> ids;
  return ids;
}

// Pages without an entry, such as 2402 and 2403, listen to their root view alone.
const std::map<int, std::vector<int>>& Listened() {
  static const std::map<int, std::vector<int>> listened = {
      {2401, {5056, 5007, 5008, 5010, 5011}},
      {2406, {5013, 5014}},
      {2407, {4010, 4011}},
  };
  return listened;
}

// The callback the engine uses to get a page while opening a window. It returns true with a
// referenced page in |out|, or false with |out| null, in which case OpenWindow yields no window.
bool STDMETHODCALLTYPE Factory(int page_id, IViewDecorate** out) {
  // Noted before the range check, so that a refusal can be told apart from never having been
  // asked.
  CallbackIds().push_back(page_id);
  *out = nullptr;
  // Narrower than the registered range of 1000 to 2411: id 2411 gets as far as this callback and
  // is refused here, while 3000 never reaches it.
  if (page_id < 2401 || page_id > 2410) return false;
  auto* page = new StubPage(page_id);
  auto it = Listened().find(page_id);
  if (it != Listened().end()) page->listen = it->second;
  // Share takes the list's reference and lifts the count from 0 to 1; the AddRef below makes it 2.
  Pages().push_back(ComPtr<StubPage>::Share(page));
  page->AddRef();  // the engine's
  *out = page;
  return true;
}

// Goes from the window to its host interface, from there to the page, and down to the stub. The
// cast holds because Factory makes nothing but StubPage objects. The result is borrowed:
// |listener| drops its reference on return, and Pages() keeps the page alive. Null for a window
// opened without a page.
StubPage* PageOf(ISkinWindow* window) {
  auto host = As<ISkinViewHost>(window);
  if (!host || !host->GetPage()) return nullptr;
  auto listener = As<IViewListener>(host->GetPage());
  return static_cast<StubPage*>(listener.Get());
}

// ---------------------------------------------------------------------------

class SkinEngineTest : public ::testing::Test {
 protected:
  // Loads the module once for the whole suite. The exports have to be found before the factory,
  // the skin and the strings can be set up, so the steps run in this order and a failed ASSERT
  // stops the rest.
  static void SetUpTestSuite() {
    folder_ = new std::wstring(SetupModuleFolder());
    module_ = ::LoadLibraryW((*folder_ + L"\\skin_core.dll").c_str());
    ASSERT_NE(module_, nullptr);
    // The cast passes through void* because GetProcAddress returns a generic function pointer, and
    // converting that straight to another function type draws a compiler warning.
    auto get_factory = reinterpret_cast<GetGlobalSkinFactoryFn>(
        reinterpret_cast<void*>(::GetProcAddress(module_, kGetGlobalSkinFactoryExport)));
    auto get_resource = reinterpret_cast<GetGlobalResourceFn>(
        reinterpret_cast<void*>(::GetProcAddress(module_, kGetGlobalResourceExport)));
    ASSERT_TRUE(get_factory && get_resource);
    // Both roots are kept as plain pointers that nothing here releases. They belong to the module
    // and are not usable after FreeLibrary.
    factory_ = get_factory();
    resource_ = get_resource();
    // The upper bound is inclusive: opening page 2411 reaches the callback, opening 3000 does not.
    ASSERT_EQ(factory_->RegisterViewFactory(&Factory, 1000, 2411, 0), S_OK);
    ASSERT_EQ(resource_->SelectSkin(L"default"), S_OK);
    ASSERT_TRUE(resource_->GetStringTable()->LoadFile(L"string_cn.res"));
  }

  static void TearDownTestSuite() {
    // The pages go before the library is unloaded, so none is left holding on to the engine.
    Pages().clear();
    if (module_) ::FreeLibrary(module_);
    module_ = nullptr;
    delete folder_;
  }

  // Each test gets a manager of its own, so windows and recorded callback ids do not carry over
  // from the one before.
  void SetUp() override {
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory_->CreateObject(kSkinObjectWindowManager, object.Receive()), S_OK);
    // As adds a reference for |manager_| and the local |object| drops its own at the end of SetUp.
    // That leaves |manager_| as the fixture's one reference, which is why its Reset in TearDown
    // can destroy the windows.
    manager_ = object.As<WindowManager>();
    ASSERT_TRUE(manager_);
    CallbackIds().clear();
  }

  void TearDown() override {
    opened_.clear();   // our references first, as every caller of OpenWindow does
    manager_.Reset();  // destroys the windows it made
    // Must follow the manager's Reset: destroying a window still sends events to its page.
    Pages().clear();
    // Clears what the destroyed windows left in the thread's queue, so the next test does not pump
    // it.
    DrainMessages();
  }

  // OpenWindow hands out a reference of the caller's own; the fixture keeps
  // it until TearDown and lends the window to the test.
  ISkinWindow* Open(const wchar_t* layout, int page_id, int mode = kSkinOpenWithPage) {
    // The spec carries layout, flags and page id to the manager. With kSkinOpenWithPage the engine
    // asks Factory for the page; mode 0 opens the layout without one.
    ComPtr<IUnknown> object;
    factory_->CreateObject(kSkinObjectWindowSpec, object.Receive());
    auto spec = object.As<WindowSpec>();
    spec->SetLayoutName(layout);
    spec->SetFlags(0);
    spec->SetPageId(page_id);
    // Attach takes over the reference OpenWindow returns without adding another. One reference too
    // many would keep the window object alive past TearDown.
    auto window = ComPtr<ISkinWindow>::Attach(manager_->OpenWindow(spec.Get(), mode));
    // Happens for an unknown layout, an id outside the registered range, or a page Factory
    // refuses.
    if (!window) return nullptr;
    // The copy in the vector holds the reference that keeps the returned plain pointer valid after
    // |window| goes out of scope.
    opened_.push_back(window);
    return window.Get();
  }

  // GetDlgItem looks at direct child windows. It still finds 5017, which sits inside panel 5013,
  // because nesting in the view tree is not repeated among the native windows. Before Create there
  // is no window to search.
  static HWND Control(ISkinWindow* window, int id) { return ::GetDlgItem(window->GetHwnd(), id); }

  static inline HMODULE module_ = nullptr;
  static inline SkinFactory* factory_ = nullptr;
  static inline SkinResource* resource_ = nullptr;
  static inline std::wstring* folder_ = nullptr;
  ComPtr<WindowManager> manager_;
  std::vector<ComPtr<ISkinWindow>> opened_;
};

// The two roots answer for their own interfaces, and a failed query must clear the caller's
// pointer.
TEST_F(SkinEngineTest, RootObjectsAnswerTheirInterfacesOnly) {
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(factory_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.Receive())), S_OK);
  EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(factory_));
  // A non-null start value, so the null check below proves that the failed query wrote to it.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory_->QueryInterface(IID_ISkinWindow, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_TRUE(As<SkinResource>(resource_));
  SkinStringTable* strings = resource_->GetStringTable();
  EXPECT_EQ(strings, resource_->GetStringTable());  // borrowed, the same each time
  EXPECT_TRUE(As<SkinStringTable>(strings));
}

// Runs each kind through the COM rules: a new object has a count of 1, a successful query adds
// one, a failed query adds none, and the last Release returns 0.
TEST_F(SkinEngineTest, CreatedObjectsAreCountedAndAnswerTheirInterfaces) {
  struct Case {
    int kind;
    const IID* primary;
    const IID* also;
  } cases[] = {
      {kSkinObjectWindowSpec, &IID_WindowSpec, nullptr},
      {kSkinObjectWindowManager, &IID_WindowManager, nullptr},
      {kSkinObjectTextValue, &IID_SkinTextValue, nullptr},
      {kSkinObjectAnimator, &IID_SkinAnimation, &IID_ISkinAnimator},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    IUnknown* object = nullptr;
    ASSERT_EQ(factory_->CreateObject(c.kind, &object), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    IUnknown* primary = nullptr;
    ASSERT_EQ(object->QueryInterface(*c.primary, reinterpret_cast<void**>(&primary)), S_OK);
    EXPECT_EQ(primary, object);  // the primary interface is the object's IUnknown
    // One for |object| and one for |primary|.
    EXPECT_EQ(RefCount(object), 2u);
    primary->Release();
    if (c.also) {
      IUnknown* second = nullptr;
      ASSERT_EQ(object->QueryInterface(*c.also, reinterpret_cast<void**>(&second)), S_OK);
      // COM identity: asking any interface of an object for IUnknown has to give the same pointer,
      // even when the second interface has a different address.
      IUnknown* back = nullptr;
      ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
      EXPECT_EQ(back, object);
      back->Release();
      second->Release();
    }
    void* none = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_ISkinEdit, &none), E_NOINTERFACE);
    // Reaches 0 only if each query above was balanced and the failed one added nothing.
    EXPECT_EQ(object->Release(), 0u);
  }
  IUnknown* none = reinterpret_cast<IUnknown*>(1);
  // A kind the factory does not know is refused, and the out pointer is cleared as well.
  EXPECT_EQ(factory_->CreateObject(5, &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
}

// Window, view, host and controls share a single count, so each step is checked against a baseline
// and not against fixed numbers.
TEST_F(SkinEngineTest, WindowObjectIsOneObjectWithBorrowedControls) {
  ISkinWindow* window = Open(L"CEDSetupGuide", 2403);
  ASSERT_NE(window, nullptr);
  // Taken after Open, so it already includes the references of the manager and the fixture.
  ULONG base = RefCount(window);
  auto view = As<ISkinView>(window);
  auto host = view.As<ISkinViewHost>();
  ASSERT_TRUE(view && host);
  auto unknown_a = As<IUnknown>(window);
  auto unknown_b = view.As<IUnknown>();
  EXPECT_EQ(unknown_a.Get(), unknown_b.Get());
  EXPECT_EQ(RefCount(window), base + 4);  // view, host and the two IUnknowns
  unknown_a.Reset();
  unknown_b.Reset();
  host.Reset();

  // Borrowed: finding controls adds no reference.
  ISkinView* edit = view->FindControl(5017, 1);
  ISkinView* bar = view->FindControl(5035, 1);
  ISkinView* button = view->FindControl(5026, 1);
  ASSERT_TRUE(edit && bar && button);
  // Of the four extra references only |view| is left; the three FindControl calls added none.
  EXPECT_EQ(RefCount(window), base + 1);
  // A second argument of 0 limits the search to direct children, while 1 goes down through the
  // panels as well.
  EXPECT_EQ(view->FindControl(5017, 0), nullptr);  // inside panel 5013, not a direct child
  EXPECT_EQ(view->FindControl(4242, 1), nullptr);
  EXPECT_EQ(edit->GetContainer(), view->FindControl(5013, 1));

  // The pointer As returns is a temporary that is released at the end of its statement, so these
  // checks do not disturb the counts further down.
  EXPECT_TRUE(As<ISkinEdit>(edit));
  EXPECT_TRUE(As<ISkinText>(edit));
  EXPECT_TRUE(As<ISkinProgress>(bar));
  EXPECT_FALSE(As<ISkinProgress>(button));
  EXPECT_FALSE(As<ISkinEdit>(button));
  // A control's reference keeps the window alive: the count is shared.
  auto text = As<ISkinText>(button);
  EXPECT_EQ(RefCount(window), base + 2);
  text.Reset();
  EXPECT_EQ(RefCount(window), base + 1);
}

// Follows Open through its outcomes: page made, page refused, callback not asked, layout missing.
TEST_F(SkinEngineTest, FactoryCallbackMakesPagesForKnownIdsOnly) {
  ISkinWindow* known = Open(L"CEDSetupIndex", 2401);
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(CallbackIds(), std::vector<int>({2401}));
  StubPage* page = PageOf(known);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->page_id_, 2401);
  // Attach runs while the window is being opened, before any native window exists; the decorate
  // event waits for Create.
  EXPECT_EQ(page->attach_count, 1);
  EXPECT_EQ(page->window, As<ISkinView>(known).Get());
  EXPECT_EQ(known->GetHwnd(), nullptr);  // not created yet
  EXPECT_EQ(page->Count(kSkinEventDecorate), 0);
  // The page list's, the engine's, and one per view it listens to.
  EXPECT_EQ(static_cast<size_t>(page->ref_count()), 2u + 1u + page->listen.size());

  // In the range, refused by the callback: no window.
  CallbackIds().clear();
  EXPECT_EQ(Open(L"CEDSetupIndex", 2411), nullptr);
  EXPECT_EQ(CallbackIds(), std::vector<int>({2411}));
  // Outside every registered range: the callback is not asked.
  CallbackIds().clear();
  EXPECT_EQ(Open(L"CEDSetupIndex", 3000), nullptr);
  EXPECT_TRUE(CallbackIds().empty());
  // A layout that does not exist.
  EXPECT_EQ(Open(L"NoSuchLayout", 2401), nullptr);
  // The last Open used an id Factory accepts, so a list still at one page shows that a missing
  // layout fails without making a page.
  EXPECT_EQ(Pages().size(), 1u);
}

// Create and Redecorate report under different codes, and the counts show that neither triggers
// the other's event.
TEST_F(SkinEngineTest, DecorateEventsReachThePage) {
  ISkinWindow* window = Open(L"CEDSetupOneKey", 2402);
  ASSERT_NE(window, nullptr);
  StubPage* page = PageOf(window);
  ASSERT_TRUE(window->Create(0, kSkinPageWindowStyle, 0, 0));
  ASSERT_NE(window->GetHwnd(), nullptr);
  EXPECT_EQ(page->Count(kSkinEventDecorate), 1);
  EXPECT_EQ(page->Count(kSkinEventRedecorate), 0);
  EXPECT_TRUE(window->Create(0, kSkinPageWindowStyle, 0, 0));  // already there: no second decoration
  EXPECT_EQ(page->Count(kSkinEventDecorate), 1);
  EXPECT_EQ(window->Redecorate(), S_OK);
  EXPECT_EQ(page->Count(kSkinEventRedecorate), 1);
  EXPECT_EQ(page->Count(kSkinEventDecorate), 1);
}

// Clicks go to the native controls and must come out as page events, while state changes have to
// travel in both directions between view and control.
TEST_F(SkinEngineTest, ClicksOnRealControlsReachTheirListeners) {
  ISkinWindow* window = Open(L"CEDSetupIndex", 2401);
  ASSERT_NE(window, nullptr);
  StubPage* page = PageOf(window);
  ASSERT_TRUE(window->Create(0, kSkinPageWindowStyle, 0, 0));
  auto root = As<ISkinView>(window);

  ::SendMessageW(Control(window, 5007), BM_CLICK, 0, 0);
  // SendMessage returns after the click has been handled, so no pumping is needed before counting.
  EXPECT_EQ(page->Clicks(5007), 1);

  // The tick box: its state follows the control, and the click is reported.
  ISkinView* tick = root->FindControl(5010, 1);
  ASSERT_NE(tick, nullptr);
  // Masked, because GetState also carries other bits, such as the disabled one.
  DWORD before = tick->GetState() & kSkinStateTicked;
  ::SendMessageW(Control(window, 5010), BM_CLICK, 0, 0);
  EXPECT_EQ(page->Clicks(5010), 1);
  EXPECT_NE(tick->GetState() & kSkinStateTicked, before);
  // The other direction: the view is set and the native box has to follow. It is set outright, as
  // the click above left it at the opposite of its starting state.
  EXPECT_EQ(tick->SetState(kSkinStateTicked), S_OK);
  EXPECT_EQ(::SendMessageW(Control(window, 5010), BM_GETCHECK, 0, 0), BST_CHECKED);

  // A disabled button is a disabled window: the click does not happen.
  ISkinView* guide = root->FindControl(5008, 1);
  // Reads the state and adds one bit, since SetState replaces the whole value and would otherwise
  // drop the other flags.
  guide->SetState(guide->GetState() | kSkinStateDisabled);
  EXPECT_FALSE(::IsWindowEnabled(Control(window, 5008)));
  guide->SetState(guide->GetState() & ~kSkinStateDisabled);
  EXPECT_TRUE(::IsWindowEnabled(Control(window, 5008)));
  ::SendMessageW(Control(window, 5008), BM_CLICK, 0, 0);
  EXPECT_EQ(page->Clicks(5008), 1);

  // Hiding a panel or control hides its native window.
  guide->SetHidden(1);
  // Looks at the control's own style bit. IsWindowVisible would also depend on the parent, and
  // this window is never shown.
  EXPECT_EQ(::GetWindowLongW(Control(window, 5008), GWL_STYLE) & WS_VISIBLE, 0);
  guide->SetHidden(0);
  EXPECT_NE(::GetWindowLongW(Control(window, 5008), GWL_STYLE) & WS_VISIBLE, 0);
}

// Two clicks that do not come from an ordinary layout button: a mouse press and release in an edit
// box, and the title bar's close button.
TEST_F(SkinEngineTest, ClickIntoTheFolderBoxAndTheSkinsOwnCloseButton) {
  ISkinWindow* window = Open(L"CEDSetupGuide", 2403);
  ASSERT_NE(window, nullptr);
  StubPage* page = PageOf(window);
  auto root = As<ISkinView>(window);
  // Page 2403 has no entry in Listened(), so the box is hooked up by hand.
  root->FindControl(5017, 1)->AddListener(kSkinListenEvents, page);
  ASSERT_TRUE(window->Create(0, kSkinPageWindowStyle, 0, 0));
  window->Show(1, SW_SHOW);
  HWND box = Control(window, 5017);
  ::SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  ::SendMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  EXPECT_EQ(page->Clicks(5017), 1);

  // The title bar's close button is the skin's: it asks the page (51).
  HWND hwnd = window->GetHwnd();
  HWND close = nullptr;
  // The close button is looked up by its caption among the child windows. Longer captions are cut
  // to 15 characters, which cannot make them equal to this two-character one.
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    ::GetWindowTextW(child, name, 16);
    if (std::wstring(name) == L"关闭") close = child;
  }
  ASSERT_NE(close, nullptr);
  // Without this the default E_NOTIMPL would let the engine's flag close the window.
  page->close_answer = S_OK;  // keep the window
  ::SendMessageW(close, BM_CLICK, 0, 0);
  // Pumped instead of counted at once, because the close request need not arrive within the click
  // itself.
  EXPECT_TRUE(PumpUntil([&] { return page->Count(kSkinEventCloseRequest) == 1; }));
  EXPECT_TRUE(::IsWindow(hwnd));
}

// Lives on the test's stack: the last Release leaves it alone.
class AnimationListener final : public ComObject<AnimationListener, IAnimatorEventListener> {
 public:
  void OnFinalRelease() {}
  // Keeps each value in order of arrival, so the test can check both the course and the end point.
  HRESULT STDMETHODCALLTYPE OnAnimationStep(ISkinAnimator*, int value) override {
    values.push_back(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnAnimationEnd(ISkinAnimator*) override {
    ++ends;
    return S_OK;
  }
  std::vector<int> values;
  int ends = 0;
};

// The animator steps through messages, so nothing moves until the loop is pumped. Its values run
// up to 1000 whatever the duration.
TEST_F(SkinEngineTest, AnimatorRunsItsCurveToTheEnd) {
  ComPtr<IUnknown> object;
  ASSERT_EQ(factory_->CreateObject(kSkinObjectAnimator, object.Receive()), S_OK);
  // Two interfaces of one object: the frame rate is set through the first, the curve, listener and
  // start through the second.
  auto clock = object.As<SkinAnimation>();
  auto animator = object.As<ISkinAnimator>();
  ASSERT_TRUE(clock && animator);
  EXPECT_EQ(clock->SetFrameRate(20), S_OK);
  // 6 is still accepted as a curve number and 7 is refused.
  EXPECT_EQ(animator->SetCurve(6), S_OK);
  EXPECT_EQ(animator->SetCurve(7), E_INVALIDARG);
  AnimationListener listener;
  animator->SetListener(&listener);
  ASSERT_EQ(animator->Start(100), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return listener.ends == 1; }));
  ASSERT_FALSE(listener.values.empty());
  EXPECT_EQ(listener.values.back(), 1000);
  // Repeated values are allowed, a step backwards is not.
  for (size_t i = 1; i < listener.values.size(); ++i) EXPECT_GE(listener.values[i], listener.values[i - 1]);
  // The listener lives on the stack and has to be detached before it goes out of scope. The count
  // of 1 below shows that the animator gave its reference back.
  animator->SetListener(nullptr);
  EXPECT_EQ(listener.ref_count(), 1);
}

// The engine must handle Tab and Enter even though the loop that fetches the messages is the
// test's own and knows nothing about the engine.
TEST_F(SkinEngineTest, KeyboardFocusTabAndEnterWorkInAnyMessageLoop) {
  ISkinWindow* window = Open(L"CEDSetupIndex", 2401);
  ASSERT_NE(window, nullptr);
  StubPage* page = PageOf(window);
  ASSERT_TRUE(window->Create(0, kSkinPageWindowStyle, 0, 0));
  window->Show(1, SW_SHOW);
  ::SetForegroundWindow(window->GetHwnd());
  // Lets showing and activating the window finish, so the focus has settled before it is checked.
  DrainMessages();
  HWND install = Control(window, 5007);
  EXPECT_EQ(::GetFocus(), install);  // the layout's default control

  // Keys go through the thread's own loop (DrainMessages), not the engine's.
  ::PostMessageW(install, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  EXPECT_TRUE(PumpUntil([&] { return page->Clicks(5007) == 1; }));
  ::PostMessageW(install, WM_KEYDOWN, VK_TAB, 0x000F0001);
  EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() != install; }));
  EXPECT_EQ(::GetFocus(), Control(window, 5010));  // next in tab order: the tick box
  EXPECT_EQ(page->escapes, 0);

  // Other keys reach the loop unchanged (a balloon's loop watches for
  // them); the keys the engine handles arrive as WM_NULL.
  MSG msg = {};
  ::PostMessageW(install, WM_KEYDOWN, 'A', 0x001E0001);
  // Fetched but not dispatched, so the test sees the message exactly as a foreign loop would get
  // it.
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
  ::PostMessageW(Control(window, 5010), WM_KEYDOWN, VK_TAB, 0x000F0001);
  // The filter matches the key message as it was queued, yet it comes back as WM_NULL, which does
  // nothing when a loop dispatches it. The focus has already moved by then.
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL));
  EXPECT_EQ(::GetFocus(), Control(window, 5011));
}

// A posted and a sent message from a worker must both reach OnEvent on the UI thread.
TEST_F(SkinEngineTest, WindowMessagesFromOtherThreadsReachThePage) {
  ISkinWindow* window = Open(L"CEDSetupOneKey", 2402);
  ASSERT_NE(window, nullptr);
  StubPage* page = PageOf(window);
  ASSERT_TRUE(window->Create(0, kSkinPageWindowStyle, 0, 0));
  HWND hwnd = window->GetHwnd();
  DWORD ui_thread = ::GetCurrentThreadId();

  std::atomic<bool> posted{false}, sent{false};
  // A plain int is enough: the UI thread writes it while the worker is blocked in its send, and it
  // is read after the join.
  int handled = 0;
  // The worker's SendMessage cannot return until this thread handles messages, so the pumping has
  // to come before the join; the other way round both threads would wait for each other.
  std::thread worker([&] {
    ::PostMessageW(hwnd, kSetupMsg, 1234, 0);
    posted = true;
    // A sent notification: the page has handled it when the send returns.
    ::SendMessageW(hwnd, kSetupMsg, 5678, reinterpret_cast<LPARAM>(&handled));
    sent = true;
  });
  // |sent| covers the sent message and the count makes sure the posted one has been seen too.
  EXPECT_TRUE(PumpUntil([&] { return sent.load() && page->Count(kSkinEventWindowMessage) >= 2; }));
  worker.join();
  EXPECT_EQ(handled, 1);
  // A set, because a sent message may overtake one posted earlier and the order is not guaranteed.
  std::set<WPARAM> seen;
  for (const EventRecord& e : page->events) {
    if (e.code != kSkinEventWindowMessage) continue;
    EXPECT_EQ(e.message, kSetupMsg);
    EXPECT_EQ(e.thread, ui_thread);
    EXPECT_EQ(e.control, 0);
    seen.insert(e.wparam);
  }
  EXPECT_EQ(seen, std::set<WPARAM>({1234, 5678}));
}

// A click travels from the native button to OnEvent, which calls EndModal with the code from
// |end_codes|; ShowModal returns that code to its caller.
TEST_F(SkinEngineTest, ModalPromptsReturnTheCodeOfTheirButtons) {
  ISkinWindow* main = Open(L"CEDSetupIndex", 2401);
  ASSERT_TRUE(main && main->Create(0, kSkinPageWindowStyle, 0, 0));
  HWND owner = main->GetHwnd();
  struct Case {
    const wchar_t* layout;
    int page_id;
    int button;
    int expected;
  } cases[] = {
      {L"CEDSetupCancel", 2407, 4010, 6},
      {L"CEDSetupCancel", 2407, 4011, 7},
      {L"CEDSetupRetry", 2406, 5013, 6},
      {L"CEDSetupRetry", 2406, 5014, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ISkinWindow* prompt = Open(c.layout, c.page_id);
    ASSERT_NE(prompt, nullptr);
    StubPage* page = PageOf(prompt);
    // Only the button under test gets a code, so a click that reached the other one would not end
    // the prompt. For 4010 the entry is 6.
    page->end_codes = {{c.button, c.expected == 6 ? 6 : 7}};
    page->owner = owner;
    ASSERT_TRUE(prompt->Create(0, kSkinPageWindowStyle, 0, 0));
    // Kept now, because the window is destroyed before ShowModal returns.
    HWND hwnd = prompt->GetHwnd();
    ::PostMessageW(Control(prompt, c.button), BM_CLICK, 0, 0);
    // The click was posted, so it waits in the queue until the modal loop fetches it. Sent, it
    // would call EndModal before the loop had begun.
    EXPECT_EQ(prompt->ShowModal(owner, 0), c.expected);
    EXPECT_EQ(page->Clicks(c.button), 1);
    EXPECT_FALSE(page->owner_enabled_at_click);  // the owner was disabled meanwhile
    EXPECT_TRUE(::IsWindowEnabled(owner));
    EXPECT_FALSE(::IsWindow(hwnd));  // the prompt's window is gone
    EXPECT_EQ(page->Count(kSkinEventDestroy), 1);
    EXPECT_EQ(page->detach_count, 1);
    // What remains is the reference in Pages(), even though the fixture still holds the prompt's
    // window object.
    EXPECT_EQ(page->ref_count(), 1);  // the engine gave its reference back
  }
}

// Escape goes to PreTranslateKey, which posts SC_CLOSE; that becomes a close request, the page
// answers E_NOTIMPL, and the engine's flag closes the prompt.
TEST_F(SkinEngineTest, EscapeReachesThePageAndClosesAModalPromptWithTheEngineCode) {
  ISkinWindow* prompt = Open(L"CEDSetupCancel", 2407);
  ASSERT_NE(prompt, nullptr);
  StubPage* page = PageOf(prompt);
  ASSERT_TRUE(prompt->Create(0, kSkinPageWindowStyle, 0, 0));  // ShowModal would create it too
  ::PostMessageW(Control(prompt, 4011), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  // No button called EndModal, so the result is the engine's own code instead of one from
  // |end_codes|.
  EXPECT_EQ(prompt->ShowModal(nullptr, 0), kSkinModalClosed);
  EXPECT_EQ(page->escapes, 1);
  EXPECT_EQ(page->Count(kSkinEventCloseRequest), 1);
  EXPECT_EQ(page->Clicks(4010) + page->Clicks(4011), 0);
}

// Each row pairs an answer with a flag. With {E_NOTIMPL, 0} the page overwrites the engine's 1
// with 0 and the window stays; with -1 the 1 stands and it closes.
TEST_F(SkinEngineTest, CloseRequestsFollowThePagesAnswer) {
  struct Case {
    HRESULT answer;
    int flag;  // written by the page; -1 leaves the engine's value
    bool closes;
  } cases[] = {
      {S_OK, -1, false},       // handled: the page closes it itself later
      {E_NOTIMPL, -1, true},   // not handled: the engine's flag (1) closes
      {E_NOTIMPL, 0, false},   // decided by the flag
      {E_NOTIMPL, 1, true},
      {E_INVALIDARG, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Traced as well as the answer, since three rows share E_NOTIMPL.
    SCOPED_TRACE(c.flag);
    ISkinWindow* window = Open(L"CEDSetupOneKey", 2402);
    ASSERT_NE(window, nullptr);
    StubPage* page = PageOf(window);
    page->close_answer = c.answer;
    page->close_flag = c.flag;
    ASSERT_TRUE(window->Create(0, kSkinPageWindowStyle, 0, 0));
    HWND hwnd = window->GetHwnd();
    ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(page->Count(kSkinEventCloseRequest), 1);
    EXPECT_EQ(::IsWindow(hwnd) == FALSE, c.closes);
    // Reached by the rows whose page kept the window.
    if (::IsWindow(hwnd)) {
      // A plain WM_CLOSE (the page closing itself) asks nobody.
      ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
      EXPECT_FALSE(::IsWindow(hwnd));
      EXPECT_EQ(page->Count(kSkinEventCloseRequest), 1);
    }
    // One destroy event either way, whether the request or the later WM_CLOSE ended the window.
    EXPECT_EQ(page->Count(kSkinEventDestroy), 1);
    // The object is still held by the fixture, but must no longer name a live window.
    EXPECT_FALSE(::IsWindow(window->GetHwnd()));
  }
}

TEST_F(SkinEngineTest, StringTableServesWorkerThreadsWhileTheUiThreadReloads) {
  SkinStringTable* strings = resource_->GetStringTable();
  // Kept across all the reloads below and compared again at the end.
  const wchar_t* welcome = strings->GetString(780);
  EXPECT_STREQ(welcome, L"欢迎使用Nubiset");
  EXPECT_STREQ(strings->GetString(638), L"取消");
  // Ids without a text, negative ones included, give an empty string and not null, so callers can
  // use the result unchecked.
  EXPECT_STREQ(strings->GetString(0), L"");
  EXPECT_STREQ(strings->GetString(65000), L"");
  EXPECT_STREQ(strings->GetString(-5), L"");

  std::atomic<int> mismatches{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 2; ++t) {
    // The threads capture locals by reference, which holds because they are joined before those
    // locals go away.
    readers.emplace_back([&] {
      while (!stop) {
        // Mismatches are added up here and checked once after the join.
        if (wcscmp(strings->GetString(780), L"欢迎使用Nubiset") != 0) ++mismatches;
        if (wcscmp(strings->GetString(686), L"Nubiset提示") != 0) ++mismatches;
      }
    });
  }
  ISkinWindow* window = Open(L"CEDSetupIndex", 2401);
  ASSERT_TRUE(window && window->Create(0, kSkinPageWindowStyle, 0, 0));
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(strings->LoadFile(L"string_cn.res"));
    DrainMessages();
  }
  // Has to come before the joins, as the readers loop until they see it.
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Texts handed out before a reload stay valid.
  EXPECT_STREQ(welcome, L"欢迎使用Nubiset");
  // A load that fails must leave the earlier texts in place.
  EXPECT_FALSE(strings->LoadFile(L"no_such_file.res"));
  EXPECT_STREQ(strings->GetString(780), L"欢迎使用Nubiset");
}

// Guards the ids the pages look up: a layout that loses a control, or changes its type, fails here
// under the layout's name and the control's id.
TEST_F(SkinEngineTest, LayoutsCarryEveryControlThePagesUse) {
  // The interface a control has to answer beyond ISkinView; kView asks for nothing more.
  enum Kind { kView, kText, kEdit, kProgress, kCheck };
  struct Need {
    const wchar_t* layout;
    std::vector<std::pair<int, Kind>> controls;
  } needs[] = {
      {L"CEDSetupIndex", {{5007, kText}, {5008, kText}, {5010, kCheck}, {5011, kText}, {5056, kText}}},
      {L"CEDSetupOneKey",
       {{15007, kView}, {15009, kText}, {15010, kProgress}, {15011, kText}, {15012, kText}, {15014, kView},
        {15019, kText}, {15018, kCheck}}},
      {L"CEDSetupGuide",
       {{5013, kView}, {5017, kEdit}, {5018, kText}, {5027, kText}, {5026, kText}, {5032, kView}, {5034, kText},
        {5035, kProgress}, {5036, kText}, {5037, kText}, {5039, kView}, {5045, kText}, {5043, kCheck}}},
      {L"CEDSetupUninstall",
       {{10001, kText}, {5011, kView}, {5016, kCheck}, {5017, kText}, {5018, kText}, {5019, kView}, {5021, kText},
        {5022, kProgress}, {5070, kText}, {5023, kText}, {5024, kView}, {5027, kText}}},
      {L"CEDSetupRetry", {{5002, kText}, {5007, kText}, {5009, kText}, {5013, kText}, {5014, kText}}},
      {L"CEDSetupCancel", {{4010, kText}, {4011, kText}}},
      {L"CEDSetupFailure", {{5010, kText}}},
      {L"CEDSetupProrocl", {{7001, kEdit}}},
      {L"CEDUpdateInstallAutomatically", {{5021, kText}, {5023, kText}}},
      {L"CEDToolTips", {{1001, kView}, {1002, kText}, {1003, kText}, {1005, kText}}},
  };
  for (const Need& need : needs) {
    SCOPED_TRACE(need.layout);
    // Mode 0 needs no page. Opened with a page, id 0 would lie outside the registered range and
    // give no window.
    ISkinWindow* window = Open(need.layout, 0, 0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Create(0, 0, 0, 0));
    auto root = As<ISkinView>(window);
    for (const auto& [id, kind] : need.controls) {
      SCOPED_TRACE(id);
      ISkinView* control = root->FindControl(id, 1);
      ASSERT_NE(control, nullptr);
      RECT rc = {};
      control->GetRect(&rc);
      // Applies to controls in panels that start hidden too, such as the progress bar in 5032, so
      // they need a size before they are shown.
      EXPECT_GT(rc.right, rc.left);
      EXPECT_GT(rc.bottom, rc.top);
      switch (kind) {
        case kView: break;
        case kText: EXPECT_TRUE(As<ISkinText>(control)); break;
        case kEdit: EXPECT_TRUE(As<ISkinEdit>(control)); break;
        case kProgress: EXPECT_TRUE(As<ISkinProgress>(control)); break;
        case kCheck:
          EXPECT_TRUE(As<ISkinText>(control));
          // The native box and the view must agree from the start, whether the layout ticks it or
          // not.
          EXPECT_EQ(::SendMessageW(Control(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED,
                    (control->GetState() & kSkinStateTicked) != 0);
          break;
      }
    }
  }
}

// Values set through the views are read back through the view and, for the label and the bar, from
// the native control as well.
TEST_F(SkinEngineTest, TextsProgressAndEditBoxes) {
  ISkinWindow* window = Open(L"CEDSetupGuide", 2403);
  ASSERT_TRUE(window && window->Create(0, kSkinPageWindowStyle, 0, 0));
  auto root = As<ISkinView>(window);

  ComPtr<IUnknown> object;
  factory_->CreateObject(kSkinObjectTextValue, object.Receive());
  auto value = object.As<SkinTextValue>();
  value->Set(L"抽取：C:\\Program Files\\ZEM\\a.dll", kSkinTextPlain);
  auto status = As<ISkinText>(root->FindControl(5034, 1), IID_ISkinText);
  ASSERT_EQ(status->SetText(value.Get()), S_OK);
  // GetText hands out a string of the caller's own, so each call is followed by SysFreeString.
  BSTR text = nullptr;
  ASSERT_EQ(status->GetText(&text), S_OK);
  EXPECT_STREQ(text, L"抽取：C:\\Program Files\\ZEM\\a.dll");
  ::SysFreeString(text);
  wchar_t native[128] = {};
  ::GetWindowTextW(Control(window, 5034), native, 128);
  EXPECT_STREQ(native, L"抽取：C:\\Program Files\\ZEM\\a.dll");
  // The same value object now holds a string id: its text is looked up in the table and no longer
  // taken literally.
  value->Set(L"647", kSkinTextStringId);
  EXPECT_STREQ(value->GetText(), L"浏览");

  auto bar = As<ISkinProgress>(root->FindControl(5035, 1), IID_ISkinProgress);
  EXPECT_EQ(bar->SetPosition(42), S_OK);
  EXPECT_EQ(::SendMessageW(Control(window, 5035), PBM_GETPOS, 0, 0), 42);
  // Positions are capped at 100.
  bar->SetPosition(130);
  EXPECT_EQ(bar->GetPosition(), 100);

  auto edit = As<ISkinEdit>(root->FindControl(5017, 1), IID_ISkinEdit);
  SkinCharFormat format = {0xE000000F, 0, 0, L"Tahoma", 180};
  EXPECT_EQ(edit->SetCharFormat(&format), S_OK);
  // A position of -1 appends. "D:\Apps" followed by "\ZEM" gives the full path, and the empty
  // insert at 0 changes nothing.
  EXPECT_EQ(edit->Insert(-1, L"D:\\Apps", &format), S_OK);
  EXPECT_EQ(edit->Insert(-1, L"\\ZEM", nullptr), S_OK);
  EXPECT_EQ(edit->Insert(0, L"", nullptr), S_OK);
  ASSERT_EQ(edit->GetText(&text), S_OK);
  EXPECT_STREQ(text, L"D:\\Apps\\ZEM");
  ::SysFreeString(text);
  EXPECT_EQ(edit->Clear(), S_OK);
  ASSERT_EQ(edit->GetText(&text), S_OK);
  // An emptied box gives an empty string, not a null pointer, which this comparison would reject.
  EXPECT_STREQ(text, L"");
  ::SysFreeString(text);

  // Measuring: a narrower wrap gives a taller extent.
  ISkinView* label = root->FindControl(5034, 1);
  SIZE line = {}, wrapped = {};
  // A width of 0 measures without wrapping. A third of the resulting width then forces the same
  // text onto more lines.
  label->Measure(0, &line);
  label->Measure(line.cx / 3, &wrapped);
  EXPECT_GT(line.cx, 0);
  EXPECT_GT(wrapped.cy, line.cy);
  // Leaves one pixel of slack for rounding.
  EXPECT_LE(wrapped.cx, line.cx / 3 + 1);
}

// Looks the template up by name, makes an object from its id, gives that an image, and hands it to
// a window, which takes its shape from it.
TEST_F(SkinEngineTest, TooltipTemplateShapesTheBalloon) {
  int id = 0;
  ASSERT_TRUE(resource_->FindTemplate(L"tooltip", &id));
  EXPECT_FALSE(resource_->FindTemplate(L"no such template", &id));
  ComPtr<IUnknown> object;
  ASSERT_TRUE(factory_->CreateFromTemplate(id, 0, object.Receive()));
  auto image = object.As<ISkinImage>();
  auto templ = object.As<ISkinTemplate>();
  ASSERT_TRUE(image && templ);
  EXPECT_EQ(templ->GetTemplateId(), id);
  // Each background has to be accepted by the template and also be present in the staged skin
  // folder.
  for (const wchar_t* file : {L"tooltip_lt_bg.bmp", L"tooltip_lb_bg.bmp", L"tooltip_rt_bg.bmp", L"tooltip_rb_bg.bmp"}) {
    EXPECT_EQ(image->SetImage(file, 1), S_OK) << file;
    std::wstring path = *folder_ + L"\\skin\\default\\" + file;
    EXPECT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << file;
  }
  EXPECT_EQ(image->SetImage(L"other.bmp", 1), E_INVALIDARG);

  ISkinWindow* window = Open(L"CEDToolTips", 2409);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Create(0x80, 0x80000000, 0, 0));
  // Chosen again, because the loop above ended on a different background.
  image->SetImage(L"tooltip_lt_bg.bmp", 1);
  ASSERT_EQ(window->SetTemplate(object.Get()), S_OK);
  // Left, top, width and height; the checks below read back 100 and 240.
  ASSERT_EQ(window->Move(100, 120, 240, 90, 0), S_OK);
  RECT rc;
  ::GetWindowRect(window->GetHwnd(), &rc);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.right - rc.left, 240);
  // The pointer band sits above the content; the box has a shape of its own.
  RECT title;
  As<ISkinView>(window)->FindControl(1002, 1)->GetRect(&title);
  EXPECT_GE(title.top, 10);
  // GetWindowRgn copies into a region that already exists, so an empty one is made first and stays
  // ours to delete. ERROR would mean the window has no shape of its own.
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(::GetWindowRgn(window->GetHwnd(), region), ERROR);
  EXPECT_FALSE(::PtInRegion(region, 0, 0));  // the corner above the box is cut away
  // Half-way across the width of 240 and well below the pointer band.
  EXPECT_TRUE(::PtInRegion(region, 120, 50));
  ::DeleteObject(region);
}

// ---- Screen readers ---------------------------------------------------------

namespace {

// IAccessible's IID from the header: MinGW's import library resolves
// IID_IAccessible to a code thunk.
const IID& AccessibleIid() { return __uuidof(IAccessible); }

// Accessibility calls take a child id in a VARIANT; this one addresses the object itself.
VARIANT Self() {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

// An empty result stands for failure as well as for an object without a name.
std::wstring NameOf(IAccessible* object) {
  BSTR name = nullptr;
  if (object->get_accName(Self(), &name) != S_OK) return L"";
  std::wstring text(name, ::SysStringLen(name));
  ::SysFreeString(name);
  return text;
}

// Reads the role or the state, depending on |role|. -1 means the call failed or did not give a
// number.
LONG NumberOf(IAccessible* object, bool role) {
  VARIANT v;
  ::VariantInit(&v);
  HRESULT hr = role ? object->get_accRole(Self(), &v) : object->get_accState(Self(), &v);
  return SUCCEEDED(hr) && v.vt == VT_I4 ? v.lVal : -1;
}

// Asks the window for its object, as a screen reader would. Empty when the window gives none.
ComPtr<IAccessible> WindowAccessible(HWND hwnd) {
  ComPtr<IAccessible> object;
  ::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), AccessibleIid(),
                               reinterpret_cast<void**>(object.Receive()));
  return object;
}

// Child ids run from 1 to the count. Children that do not come back as objects of their own are
// left out, so the order is kept but the result may be shorter than the count.
std::vector<ComPtr<IAccessible>> ChildrenOf(IAccessible* parent) {
  std::vector<ComPtr<IAccessible>> children;
  long count = 0;
  parent->get_accChildCount(&count);
  for (long i = 1; i <= count; ++i) {
    VARIANT id;
    ::VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = i;
    ComPtr<IDispatch> dispatch;
    if (parent->get_accChild(id, dispatch.Receive()) != S_OK) continue;
    if (ComPtr<IAccessible> child = dispatch.As<IAccessible>()) children.push_back(child);
  }
  return children;
}

// Searches direct children for the first with both this name and this role, as a name alone need
// not be unique. Null when there is none.
ComPtr<IAccessible> ChildNamed(IAccessible* parent, const std::wstring& name, LONG role) {
  for (auto& child : ChildrenOf(parent)) {
    if (NameOf(child.Get()) == name && NumberOf(child.Get(), true) == role) return child;
  }
  return nullptr;
}

}  // namespace

// The order of the children is the order in which a reader announces them, so the list is compared
// position by position.
TEST_F(SkinEngineTest, ScreenReadersFindTheWelcomePageInLayoutOrder) {
  ISkinWindow* window = Open(L"CEDSetupIndex", 2401);
  ASSERT_TRUE(window && window->Create(0, kSkinPageWindowStyle, 0, 0));
  window->Show(1, SW_SHOW);
  DrainMessages();
  ComPtr<IAccessible> root = WindowAccessible(window->GetHwnd());
  ASSERT_TRUE(root);
  EXPECT_EQ(NameOf(root.Get()), L"安装Nubiset");
  EXPECT_EQ(NumberOf(root.Get(), true), ROLE_SYSTEM_DIALOG);
  struct Expected {
    const wchar_t* name;
    LONG role;
  };
  const Expected kWelcome[] = {
      {L"安装Nubiset", ROLE_SYSTEM_STATICTEXT},       {L"最小化", ROLE_SYSTEM_PUSHBUTTON},
      {L"关闭", ROLE_SYSTEM_PUSHBUTTON},              {L"欢迎使用Nubiset", ROLE_SYSTEM_STATICTEXT},
      {L"安全、快捷的沟通与协作", ROLE_SYSTEM_STATICTEXT}, {L"一键安装", ROLE_SYSTEM_PUSHBUTTON},
      {L"我已阅读并同意", ROLE_SYSTEM_CHECKBUTTON},   {L"《Nubiset用户许可协议》", ROLE_SYSTEM_LINK},
      {L"自定义安装 ›", ROLE_SYSTEM_PUSHBUTTON},
  };
  auto children = ChildrenOf(root.Get());
  // Fatal on purpose: the loop below uses the index for both lists.
  ASSERT_EQ(children.size(), std::size(kWelcome));
  for (size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(NameOf(children[i].Get()), kWelcome[i].name) << i;
    EXPECT_EQ(NumberOf(children[i].Get(), true), kWelcome[i].role) << i;
  }
  // The native control answers with the same kind of object.
  ComPtr<IAccessible> own = WindowAccessible(Control(window, 5010));
  ASSERT_TRUE(own);
  EXPECT_EQ(NameOf(own.Get()), L"我已阅读并同意");
  EXPECT_TRUE(NumberOf(own.Get(), false) & STATE_SYSTEM_CHECKED);

  // Location: screen pixels of the control.
  long x = 0, y = 0, w = 0, h = 0;
  // Index 5 is the sixth entry above, the install button, which is control 5007.
  ASSERT_EQ(children[5]->accLocation(&x, &y, &w, &h, Self()), S_OK);
  RECT native = {};
  ::GetWindowRect(Control(window, 5007), &native);
  EXPECT_EQ(x, native.left);
  EXPECT_EQ(y, native.top);
  EXPECT_EQ(w, native.right - native.left);
  EXPECT_EQ(h, native.bottom - native.top);
  EXPECT_TRUE(NumberOf(children[5].Get(), false) & STATE_SYSTEM_DEFAULT);
}

// Readers keep their objects for a long time, so the same objects are queried again after each
// change to the views and must give current answers.
TEST_F(SkinEngineTest, DefaultActionsStatesAndValuesFollowTheViews) {
  ISkinWindow* window = Open(L"CEDSetupGuide", 2403);
  ASSERT_TRUE(window && window->Create(0, kSkinPageWindowStyle, 0, 0));
  window->Show(1, SW_SHOW);
  DrainMessages();
  auto root = As<ISkinView>(window);
  ComPtr<IAccessible> tree = WindowAccessible(window->GetHwnd());
  ASSERT_TRUE(tree);

  // The folder box is named by the text before it; the bar by its label,
  // and it is invisible until its view shows; its value is the percent.
  ComPtr<IAccessible> edit = ChildNamed(tree.Get(), L"安装目录:", ROLE_SYSTEM_TEXT);
  ASSERT_TRUE(edit);
  ComPtr<IAccessible> bar = ChildNamed(tree.Get(), L"安装进度", ROLE_SYSTEM_PROGRESSBAR);
  ASSERT_TRUE(bar);
  EXPECT_TRUE(NumberOf(bar.Get(), false) & STATE_SYSTEM_INVISIBLE);
  // Swaps the folder panel for the progress panel. The bar itself is not touched, so its
  // visibility has to come from the panel around it.
  root->FindControl(5013, 1)->SetHidden(1);
  root->FindControl(5032, 1)->SetHidden(0);
  EXPECT_FALSE(NumberOf(bar.Get(), false) & STATE_SYSTEM_INVISIBLE);
  As<ISkinProgress>(root->FindControl(5035, 1), IID_ISkinProgress)->SetPosition(42);
  BSTR value = nullptr;
  ASSERT_EQ(bar->get_accValue(Self(), &value), S_OK);
  EXPECT_STREQ(value, L"42%");
  ::SysFreeString(value);

  // A hidden check box refuses its default action; shown, the action ticks
  // it off and the state says so; a text has none.
  ComPtr<IAccessible> box = ChildNamed(tree.Get(), L"开机自动启动Nubiset", ROLE_SYSTEM_CHECKBUTTON);
  ASSERT_TRUE(box);
  // The box sits in panel 5039, which is still hidden at this point.
  EXPECT_EQ(box->accDoDefaultAction(Self()), E_FAIL);
  root->FindControl(5032, 1)->SetHidden(1);
  root->FindControl(5039, 1)->SetHidden(0);
  // The layout starts this box ticked, so one default action clears it.
  EXPECT_TRUE(NumberOf(box.Get(), false) & STATE_SYSTEM_CHECKED);
  ASSERT_EQ(box->accDoDefaultAction(Self()), S_OK);
  // Pumped, because the action may take effect after the call has returned.
  EXPECT_TRUE(PumpUntil([&] { return !(NumberOf(box.Get(), false) & STATE_SYSTEM_CHECKED); }));
  EXPECT_EQ(::SendMessageW(Control(window, 5043), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ComPtr<IAccessible> heading = ChildNamed(tree.Get(), L"安装完成", ROLE_SYSTEM_STATICTEXT);
  ASSERT_TRUE(heading);
  // A text has nothing to press, which is reported differently from the E_FAIL of a hidden
  // control.
  EXPECT_EQ(heading->accDoDefaultAction(Self()), DISP_E_MEMBERNOTFOUND);

  // Once the window is gone, the objects a reader kept say so.
  ::DestroyWindow(window->GetHwnd());
  DrainMessages();
  BSTR name = nullptr;
  // The test still holds references, so the objects exist; they have to refuse calls and not touch
  // the destroyed views.
  EXPECT_EQ(box->get_accName(Self(), &name), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(tree->accDoDefaultAction(Self()), CO_E_OBJNOTCONNECTED);
}

// Loads the module without the fixture, uses it and lets it go, twice over, so that anything left
// behind by the first round would show in the second.
TEST(SkinEngineLoadTest, UnloadsAndLoadsAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Declared before the COM pointers and therefore destroyed after them. Releasing an object
    // after the library has been unloaded would call into code that is gone.
    zem::win::ScopedModule module(::LoadLibraryW((SetupModuleFolder() + L"\\skin_core.dll").c_str()));
    ASSERT_TRUE(module);
    auto get_factory = reinterpret_cast<GetGlobalSkinFactoryFn>(
        reinterpret_cast<void*>(::GetProcAddress(module.Get(), kGetGlobalSkinFactoryExport)));
    auto get_resource = reinterpret_cast<GetGlobalResourceFn>(
        reinterpret_cast<void*>(::GetProcAddress(module.Get(), kGetGlobalResourceExport)));
    ASSERT_TRUE(get_factory && get_resource);
    SkinFactory* factory = get_factory();
    ASSERT_EQ(get_resource()->SelectSkin(L"default"), S_OK);
    ComPtr<IUnknown> manager_object, spec_object;
    factory->CreateObject(kSkinObjectWindowManager, manager_object.Receive());
    factory->CreateObject(kSkinObjectWindowSpec, spec_object.Receive());
    auto manager = manager_object.As<WindowManager>();
    auto spec = spec_object.As<WindowSpec>();
    spec->SetLayoutName(L"CEDSetupCancel");
    // Mode 0, as no view factory is registered here to supply a page.
    auto window = ComPtr<ISkinWindow>::Attach(manager->OpenWindow(spec.Get(), 0));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->Create(0, kSkinPageWindowStyle, 0, 0));
    HWND hwnd = window->GetHwnd();
    manager.Reset();
    // |manager| and |manager_object| each hold a reference to the same object, so the manager goes
    // with the second Reset.
    manager_object.Reset();
    EXPECT_FALSE(::IsWindow(hwnd));  // releasing the manager destroyed it
    // Our own reference outlives the manager's: the object is still there,
    // inert, and goes with our release (before the library does).
    EXPECT_FALSE(::IsWindow(window->GetHwnd()));
    window.Reset();
    spec.Reset();
    spec_object.Reset();
  }
}

}  // namespace
}  // namespace zem::ui
