// page_base2, the view factory and the shared helpers, driven against the
// stand-in engine objects of fake_skin.h and real windows.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "protocol/win/setup_messages.h"
#include "fake_skin.h"
#include "test_window.h"
#include "config/win/ui_strings.h"
#include "ui/win/page_base2.h"
#include "ui/win/page_mixins.h"
#include "ui/win/skin_engine_loader.h"
#include "tests/win/ui/stand_in_pages.h"
#include "ui/win/view_factory.h"

namespace zem::ui {
namespace {

using testing::FakeFactory;
using testing::FakeResource;
using testing::FakeView;
using testing::FakeWindow;
using testing::FakeWindowManager;
using testing::RecordingWindow;
using zem::win::ComPtr;

// A page that records what the framework did to it.
class ProbePage : public page_base2 {
 public:
  // The flag, if given, must outlive the page, because the destructor writes to it.
  explicit ProbePage(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~ProbePage() override {
    if (destroyed_) *destroyed_ = true;
  }
  void OnAttach() override {
    ++attach_calls;
    // The window is stored before OnAttach and the page is not yet a
    // listener of it.
    window_seen = window();
    // The cast relies on tests attaching pages to FakeWindow roots. It also keeps null as null, so
    // an attach without a window leaves the count at 99.
    if (auto* fake = static_cast<FakeView*>(window())) listeners_at_attach = fake->listeners.size();
  }
  void InitDecorate() override { ++decorate_calls; }

  using page_base2::SetupMessageOf;
  using page_base2::WriteCloseFlag;

  int attach_calls = 0;
  int decorate_calls = 0;
  ISkinView* window_seen = nullptr;
  // Starts at 99 because the expected count is 0: a page whose OnAttach never looked cannot pass
  // for one that found no listeners.
  size_t listeners_at_attach = 99;

 private:
  bool* destroyed_;
};

// A page source of probe pages while it lives.
class ProbeSource : public PageSource {
 public:
  // The previous source is read in the initializer list, before the body replaces it. Sources
  // therefore nest and have to go in reverse order, as scopes make them do.
  explicit ProbeSource(bool* destroyed = nullptr) : destroyed_(destroyed), previous_(CurrentPageSource()) {
    SetPageSource(this);
  }
  ~ProbeSource() { SetPageSource(previous_); }
  page_base2* CreatePage(int) override {
    ++made;
    // A page starts with a count of 0, so it is handed over without a reference, and the factory
    // adds those it needs.
    return new ProbePage(destroyed_);
  }
  int made = 0;

 private:
  bool* destroyed_;
  PageSource* previous_;
};

// No page source while it lives.
class NoPages {
 public:
  // Remembers the source before clearing it, so the destructor can put it back.
  NoPages() : previous_(CurrentPageSource()) { SetPageSource(nullptr); }
  ~NoPages() { SetPageSource(previous_); }

 private:
  PageSource* previous_;
};

// Every test leaves the page list and the engine objects empty; the pages
// come from stand-ins of the page classes' shapes.
class PageFrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests address pages by index and compare PageCount, so a page left over from elsewhere would
    // shift their results.
    ReleaseAllPages();
  }
  void TearDown() override {
    ReleaseAllPages();
    // An engine a test installed has removed itself as it went.
    EXPECT_EQ(CurrentSkinFactory(), nullptr);
    // The check above does not stop the function. Clearing here keeps an engine left behind by one
    // test from being used in the next, after its objects are gone.
    InstallSkinEngine(nullptr);
  }

  // As a fixture member it is made before SetUp and destroyed after TearDown, so pages can be made
  // during the whole test body.
  StandInPageSource stand_ins_;
};

// ---- QueryInterface and reference counting ----------------------------

TEST_F(PageFrameworkTest, QueryInterfaceAnswersThreeInterfacesAndFailsOthersWithEFail) {
  bool destroyed = false;
  auto* page = new ProbePage(&destroyed);
  EXPECT_EQ(page->ref_count(), 0);
  page->AddRef();

  // The expected pointers are cast to the exact base, because the bases of one page lie at
  // different addresses. IUnknown has to give the IViewListener one, so that the object has a
  // single identity.
  struct Case {
    const char* what;
    GUID iid;
    HRESULT result;
    void* expected;
  } cases[] = {
      {"IUnknown", IID_IUnknown, S_OK, static_cast<IViewListener*>(page)},
      {"IViewListener", IID_IViewListener, S_OK, static_cast<IViewListener*>(page)},
      {"IViewDecorate", IID_IViewDecorate, S_OK, static_cast<IViewDecorate*>(page)},
      {"IInvoke", IID_IInvoke, S_OK, static_cast<IInvoke*>(page)},
      {"IAnimatorEventListener", IID_IAnimatorEventListener, E_FAIL, nullptr},
      {"IDynamicFunction", IID_IDynamicFunction, E_FAIL, nullptr},
      {"ISkinWindow", IID_ISkinWindow, E_FAIL, nullptr},
  };
  LONG expected_count = 1;
  for (const Case& c : cases) {
    // Starts non-null, so a failed query has to clear the pointer and not just leave it alone.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(page->QueryInterface(c.iid, &out), c.result) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
    // The count moves by one for a success and stays put for a failure. The four successes take it
    // from 1 to 5.
    if (c.result == S_OK) ++expected_count;
    EXPECT_EQ(page->ref_count(), expected_count) << c.what;
  }

  // The interfaces share one count; the last Release destroys the page.
  IViewDecorate* decorate = page;
  IInvoke* invoke = page;
  // Goes from 5 down to 2: odd counts release through IViewDecorate and even ones through IInvoke,
  // leaving 4, 3, 2 and 1. The page must survive these, and the Release after the loop, through a
  // further interface, ends it.
  for (LONG i = expected_count; i > 1; --i) {
    ULONG left = (i % 2) ? decorate->Release() : invoke->Release();
    EXPECT_EQ(left, static_cast<ULONG>(i - 1));
    EXPECT_FALSE(destroyed);
  }
  EXPECT_EQ(static_cast<IViewListener*>(page)->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

// ---- Events -------------------------------------------------------------

TEST_F(PageFrameworkTest, EventsSeventeenAndEighteenEachRunInitDecorateOnce) {
  // Share adds the first reference to a page that starts at 0. The fakes start at 1 and are taken
  // with Attach, which adds none; mixing the two would upset the count.
  auto page = ComPtr<ProbePage>::Share(new ProbePage);
  EXPECT_EQ(page->OnEvent(0, kSkinEventDecorate, nullptr), S_OK);
  EXPECT_EQ(page->decorate_calls, 1);
  EXPECT_EQ(page->OnEvent(0, kSkinEventRedecorate, nullptr), S_OK);
  // The second code runs InitDecorate again: there is no guard that limits a page to one run.
  EXPECT_EQ(page->decorate_calls, 2);

  for (int code : std::initializer_list<int>{kSkinEventClick, kSkinEventDestroy, kSkinEventWindowMessage,
                   kSkinEventCloseRequest, 0, 99}) {
    // E_NOTIMPL tells that the base did not handle the event, and the unchanged count afterwards
    // shows that none of these codes reaches InitDecorate.
    EXPECT_EQ(page->OnEvent(5007, code, nullptr), E_NOTIMPL) << code;
  }
  EXPECT_EQ(page->decorate_calls, 2);
}

TEST_F(PageFrameworkTest, SetupMessagesAndCloseFlagsAreReadFromTheEventParameter) {
  zem::protocol::SetupMsg record;
  // The three messages differ in one point each. The second carries the record under another
  // message number, and the third has the right number but no record in wparam, so each refusal
  // has one possible cause.
  SkinWindowMessage setup{nullptr, zem::protocol::WM_SETUP_MSG, reinterpret_cast<WPARAM>(&record), 0};
  SkinWindowMessage other{nullptr, WM_TIMER, reinterpret_cast<WPARAM>(&record), 0};
  SkinWindowMessage empty{nullptr, zem::protocol::WM_SETUP_MSG, 0, 0};
  // The result is the message structure itself, not the record its wparam points to.
  EXPECT_EQ(ProbePage::SetupMessageOf(kSkinEventWindowMessage, &setup), &setup);
  EXPECT_EQ(ProbePage::SetupMessageOf(kSkinEventWindowMessage, &other), nullptr);
  EXPECT_EQ(ProbePage::SetupMessageOf(kSkinEventWindowMessage, &empty), nullptr);
  EXPECT_EQ(ProbePage::SetupMessageOf(kSkinEventWindowMessage, nullptr), nullptr);
  // The event code matters as well: a parameter accepted above gives null under a click.
  EXPECT_EQ(ProbePage::SetupMessageOf(kSkinEventClick, &setup), nullptr);

  // Starts at 1 so that writing false is a visible change, and writing true then changes it back.
  BYTE flag = 1;
  ProbePage::WriteCloseFlag(&flag, false);
  EXPECT_EQ(flag, 0);
  ProbePage::WriteCloseFlag(&flag, true);
  EXPECT_EQ(flag, 1);
  ProbePage::WriteCloseFlag(nullptr, true);  // no flag: nothing written
}

// ---- IViewDecorate -----------------------------------------------------

TEST_F(PageFrameworkTest, AttachStoresTheWindowCallsOnAttachThenRegistersThePage) {
  auto window = ComPtr<FakeWindow>::Attach(new FakeWindow);
  window->add_listener_result = S_FALSE;  // Attach hands this result back
  auto page = ComPtr<ProbePage>::Share(new ProbePage);

  // S_FALSE is a success code that differs from S_OK, so a page that always answered S_OK would
  // fail here.
  EXPECT_EQ(page->Attach(window->root()), S_FALSE);
  EXPECT_EQ(page->window(), window->root());
  EXPECT_EQ(page->attach_calls, 1);
  EXPECT_EQ(page->window_seen, window->root());
  // Zero listeners seen from inside OnAttach, and one afterwards, prove the order: the page
  // registers itself once OnAttach has returned.
  EXPECT_EQ(page->listeners_at_attach, 0u);
  ASSERT_EQ(window->listeners.size(), 1u);
  EXPECT_EQ(window->listeners[0], static_cast<IViewListener*>(page.Get()));
  EXPECT_EQ(window->listener_kinds[0], 2);

  auto other = ComPtr<ProbePage>::Share(new ProbePage);
  // A null window does not keep OnAttach from running, so an override must cope with window()
  // being null. The failure shows in the result alone.
  EXPECT_EQ(other->Attach(nullptr), E_INVALIDARG);
  EXPECT_EQ(other->attach_calls, 1);
}

TEST_F(PageFrameworkTest, DecorateSlotsFourToSix) {
  RecordingWindow native;
  auto window = ComPtr<FakeWindow>::Attach(new FakeWindow);
  // A real window stands behind the fake, so messages meant for the page's window can be collected
  // and checked.
  window->hwnd = native.hwnd();
  auto page = ComPtr<ProbePage>::Share(new ProbePage);
  page->Attach(window->root());

  BSTR name = page->GetDecorateName();
  // This check is needed beside the length, because SysStringLen gives 0 for a null BSTR too.
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(::SysStringLen(name), 0u);
  ::SysFreeString(name);

  // Keys other than Escape are not consumed and close nothing.
  for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{'A'}, WPARAM{VK_SPACE}}) {
    EXPECT_FALSE(page->PreTranslateKey(native.hwnd(), WM_KEYDOWN, key, 0, 0, 0, 0));
  }
  // The queue is emptied before looking. A close posted by mistake would otherwise still be
  // waiting and go unnoticed.
  testing::DrainMessages();
  EXPECT_TRUE(native.Filter(WM_SYSCOMMAND).empty());

  // 27 is the Escape key. True means the key is consumed, and the close arrives as a system
  // command.
  EXPECT_TRUE(page->PreTranslateKey(native.hwnd(), WM_KEYDOWN, 27, 0, 0, 0, 0));
  testing::DrainMessages();
  auto closes = native.Filter(WM_SYSCOMMAND);
  ASSERT_EQ(closes.size(), 1u);
  // Windows uses the low four bits of a WM_SYSCOMMAND wparam itself, so they are masked off before
  // comparing.
  EXPECT_EQ(closes[0].wparam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));

  page->OnDetach();  // nothing happens
  // The window pointer outlasts OnDetach; the page does not clear it there.
  EXPECT_EQ(page->window(), window->root());
}

TEST_F(PageFrameworkTest, AnimatorNotificationsAreIgnored) {
  auto page = ComPtr<ProbePage>::Share(new ProbePage);
  // The animator may be null, since the base does not use it.
  EXPECT_EQ(page->OnAnimationStep(nullptr, 500), S_OK);
  EXPECT_EQ(page->OnAnimationEnd(nullptr), S_OK);
  EXPECT_EQ(page->Invoke(nullptr), E_NOTIMPL);  // the base takes no named calls
}

// ---- View factory -------------------------------------------------------

// The factory makes what the current source makes, for the registered
// range only, and keeps each page in its list (the list's reference and
// the engine's).
TEST_F(PageFrameworkTest, FactoryMakesThePagesOfTheCurrentSourceAndListsThem) {
  std::vector<IViewDecorate*> made;
  // Relies on the page ids being consecutive from the first constant to the last.
  for (int id = kPageSetupIndex; id <= kPageSetupProtocol; ++id) {
    IViewDecorate* decorate = nullptr;
    ASSERT_TRUE(PageFactoryCallback(id, &decorate)) << id;
    ASSERT_NE(decorate, nullptr);
    // These pointers carry the engine's references, which the loop at the end gives back.
    made.push_back(decorate);
    ASSERT_EQ(PageCount(), made.size());
    // New pages are added at the end of the list.
    page_base2* page = PageAt(made.size() - 1);
    // Converted before comparing, because the IViewDecorate part of a page need not share the
    // address of the page.
    EXPECT_EQ(static_cast<IViewDecorate*>(page), decorate);
    EXPECT_EQ(page->ref_count(), 2) << id;
    auto* stand_in = dynamic_cast<StandInPage*>(page);
    ASSERT_NE(stand_in, nullptr);
    EXPECT_EQ(stand_in->page_id(), id);
  }
  // Releasing the list leaves the engine's reference.
  ReleaseAllPages();
  EXPECT_EQ(PageCount(), 0u);
  for (IViewDecorate* decorate : made) {
    // Zero left means the list had really dropped its reference and this was the last one.
    EXPECT_EQ(decorate->Release(), 0u);
  }
}

TEST_F(PageFrameworkTest, FactoryRefusesUnknownIdsAndMakesNothing) {
  for (int id : {0, -1, 1000, 2400, 2411, 2501, 65535}) {
    // Starts non-null, so a refusal must also clear the pointer.
    IViewDecorate* decorate = reinterpret_cast<IViewDecorate*>(1);
    EXPECT_FALSE(PageFactoryCallback(id, &decorate)) << id;
    EXPECT_EQ(decorate, nullptr) << id;
  }
  // A null out pointer is refused without a page being made, as the empty list below confirms.
  EXPECT_FALSE(PageFactoryCallback(2401, nullptr));
  EXPECT_EQ(PageCount(), 0u);
  // Without a source there are no pages at all.
  {
    NoPages none;
    IViewDecorate* decorate = nullptr;
    EXPECT_FALSE(PageFactoryCallback(kPageSetupCancel, &decorate));
  }
  EXPECT_EQ(PageCount(), 0u);
}

TEST_F(PageFrameworkTest, TheCurrentSourceMakesThePagesUntilItGoes) {
  {
    ProbeSource probe;
    IViewDecorate* decorate = nullptr;
    ASSERT_TRUE(PageFactoryCallback(kPageSetupCancel, &decorate));
    EXPECT_EQ(probe.made, 1);
    EXPECT_NE(dynamic_cast<ProbePage*>(PageAt(0)), nullptr);
    // Gives back the engine's reference. The list still holds the probe page when its source goes.
    decorate->Release();
  }
  // The source before it serves again.
  IViewDecorate* decorate = nullptr;
  ASSERT_TRUE(PageFactoryCallback(kPageSetupCancel, &decorate));
  // Index 1, because the probe page stays at index 0: the end of a source does not remove the
  // pages it made.
  EXPECT_NE(dynamic_cast<StandInPage*>(PageAt(1)), nullptr);
  decorate->Release();
}

TEST_F(PageFrameworkTest, ReleasingThePageListDestroysPagesTheEngineNoLongerHolds) {
  bool destroyed = false;
  // Declared after the flag, so the source that passes the flag's address on goes before the flag
  // does.
  ProbeSource probe(&destroyed);
  IViewDecorate* decorate = nullptr;
  ASSERT_TRUE(PageFactoryCallback(kPageSetupFailure, &decorate));
  decorate->Release();  // the engine lets go first
  // The list's reference alone keeps the page alive.
  EXPECT_FALSE(destroyed);
  ReleaseAllPages();
  EXPECT_TRUE(destroyed);
}

// ---- Helpers ------------------------------------------------------------

TEST_F(PageFrameworkTest, SetControlTextSetsAPlainTextThenRelayoutsAndRedrawsTheContainer) {
  auto factory = ComPtr<FakeFactory>::Attach(new FakeFactory);
  auto resource = ComPtr<FakeResource>::Attach(new FakeResource);
  // Declared after the factory and the resource, so it is destroyed before them and has removed
  // itself by the time they are released.
  SkinEngine engine(factory.Get(), resource.Get(), nullptr);
  InstallSkinEngine(&engine);

  auto window = ComPtr<FakeWindow>::Attach(new FakeWindow);
  FakeView* panel = window->AddChild(15007);
  // Two levels below the window, so the lookup has to descend, and the panel rather than the
  // window is the control's container.
  FakeView* status = panel->AddChild(15009);
  auto page = ComPtr<ProbePage>::Share(new ProbePage);
  page->Attach(window->root());

  page->SetControlText(15009, L"抽取：a.dll");
  EXPECT_EQ(status->text, L"抽取：a.dll");
  ASSERT_EQ(factory->text_values.size(), 1u);
  EXPECT_EQ(factory->text_values[0]->kind, 2);
  // The calls land on the panel, not on the text control. Comparing the whole vector also fixes
  // their order: layout first, then redraw.
  EXPECT_EQ(panel->calls, (std::vector<std::wstring>{L"Relayout(0,0,0)", L"Redraw(0,0)"}));

  // A missing control: nothing happens.
  page->SetControlText(4242, L"x");
  // Still one text value: the missing control is noticed before a text object is made.
  EXPECT_EQ(factory->text_values.size(), 1u);
  EXPECT_EQ(panel->calls.size(), 2u);
}

TEST_F(PageFrameworkTest, EnableControlTogglesOnlyTheDisabledBitAndRedraws) {
  auto window = ComPtr<FakeWindow>::Attach(new FakeWindow);
  FakeView* button = window->AddChild(5007);
  auto page = ComPtr<ProbePage>::Share(new ProbePage);
  page->Attach(window->root());

  // Bit 0x01 means disabled and the other bits must survive: enabling turns 0x21 into 0x20, and
  // disabling turns 0x20 into 0x21. In the last two rows the state is already as asked and stays
  // the same.
  struct Case {
    DWORD before;
    bool enable;
    DWORD after;
  } cases[] = {
      {0x00, false, 0x01}, {0x01, true, 0x00}, {0x21, true, 0x20},
      {0x20, false, 0x21}, {0x01, false, 0x01}, {0x00, true, 0x00},
  };
  for (const Case& c : cases) {
    button->state = c.before;
    // Cleared for each case, so the comparison below sees one redraw per call, even where the
    // state did not change.
    button->calls.clear();
    page->EnableControl(5007, c.enable);
    EXPECT_EQ(button->state, c.after) << c.before << " " << c.enable;
    EXPECT_EQ(button->calls, std::vector<std::wstring>{L"Redraw(1,0)"});
  }
  page->EnableControl(4242, false);  // missing: no effect, no crash
}

TEST_F(PageFrameworkTest, CloseAndEndHelpersActOnThePagesWindow) {
  RecordingWindow native;
  auto window = ComPtr<FakeWindow>::Attach(new FakeWindow);
  window->hwnd = native.hwnd();
  auto page = ComPtr<ProbePage>::Share(new ProbePage);

  // Before Attach the helpers have nothing to act on.
  page->ClosePage();
  // Without a window these have to return quietly, since the page has neither a handle nor a
  // window object to use.
  page->CloseViaSysCommand();
  page->EndWith6();
  testing::DrainMessages();
  EXPECT_TRUE(native.messages().empty());

  page->Attach(window->root());
  page->ClosePage();
  page->CloseViaSysCommand();
  testing::DrainMessages();
  // Messages are listed in the order of the calls, and the count of two also rules out a late one
  // from before Attach.
  ASSERT_EQ(native.messages().size(), 2u);
  EXPECT_EQ(native.messages()[0].message, static_cast<UINT>(WM_CLOSE));
  EXPECT_EQ(native.messages()[1].message, static_cast<UINT>(WM_SYSCOMMAND));
  EXPECT_EQ(native.messages()[1].wparam, static_cast<WPARAM>(SC_CLOSE));

  page->EndWith6();
  page->EndWith7();
  EXPECT_EQ(window->end_modal,
            (std::vector<std::pair<int, int>>{{6, 0}, {7, 0}}));

  // The page's own window would answer 7 and the prompt 6, so the result shows which of them was
  // run as modal.
  window->modal_result = 7;
  auto prompt = ComPtr<FakeWindow>::Attach(new FakeWindow);
  prompt->modal_result = 6;
  EXPECT_EQ(page->ShowPromptModal(prompt.Get()), 6);
  // The prompt is owned by the page's native window.
  EXPECT_EQ(prompt->modal_owner, native.hwnd());
  // Without a prompt the result is 0, which is neither of the two codes used above.
  EXPECT_EQ(page->ShowPromptModal(nullptr), 0);
}

// ---- Named calls between pages -----------------------------------------

TEST_F(PageFrameworkTest, MakeNamedCallTurnsAbsentArgumentsIntoEmptyTexts) {
  BSTR result = nullptr;
  // The middle argument is null and the last one empty. Both must arrive as empty texts, with the
  // number and order of arguments kept.
  auto call = MakeNamedCall(L"UsbPhone", &result, {L"D:\\phone", nullptr, L""});
  EXPECT_EQ(call->name(), L"UsbPhone");
  EXPECT_EQ(call->args(), (std::vector<std::wstring>{L"D:\\phone", L"", L""}));
  // The call keeps the caller's address, so the result variable has to live as long as the call
  // may be answered.
  EXPECT_EQ(call->result_target(), &result);

  auto plain = MakeNamedCall(L"NOSHOW", nullptr);
  EXPECT_EQ(plain->result_target(), nullptr);
  EXPECT_TRUE(plain->args().empty());
}

TEST_F(PageFrameworkTest, InvokePageDeliversTheCallToThePagesInvoke) {
  IViewDecorate* decorate = nullptr;
  ASSERT_TRUE(PageFactoryCallback(kPageSetupOneKey, &decorate));
  // Index 0 is the page just made, because SetUp emptied the list.
  auto* target = dynamic_cast<StandInPage*>(PageAt(0));
  ASSERT_NE(target, nullptr);
  auto window = ComPtr<FakeWindow>::Attach(new FakeWindow);
  // Stored without AddRef, so the window's destructor releases it and the test must not.
  window->page = decorate;  // the engine's reference

  auto call = MakeNamedCall(L"Installed", nullptr, {L"C:\\Program Files\\ZEM", nullptr});
  // InvokePage gets a plain window pointer and has to find the page through the view host by
  // itself. S_OK is the page's own answer handed back.
  EXPECT_EQ(InvokePage(static_cast<ISkinWindow*>(window.Get()), call.Get()), S_OK);
  EXPECT_EQ(target->named_call_count(), 1);
  EXPECT_EQ(target->last_call_name(), L"Installed");
  EXPECT_EQ(target->last_call_args(),
            (std::vector<std::wstring>{L"C:\\Program Files\\ZEM", L""}));
}

TEST_F(PageFrameworkTest, InvokePageSendsNothingWithoutAPageOrItsInvoke) {
  auto call = MakeNamedCall(L"NOSHOW", nullptr, {L""});

  // A window object without a page, one that is no view host, no window.
  auto empty = ComPtr<FakeWindow>::Attach(new FakeWindow);
  // E_NOINTERFACE stands for a call that did not reach a page, as opposed to the E_NOTIMPL a page
  // gives further down.
  EXPECT_EQ(InvokePage(static_cast<ISkinWindow*>(empty.Get()), call.Get()), E_NOINTERFACE);
  auto no_host = ComPtr<FakeWindow>::Attach(new FakeWindow);
  no_host->host_capable = false;
  EXPECT_EQ(InvokePage(static_cast<ISkinWindow*>(no_host.Get()), call.Get()), E_NOINTERFACE);
  EXPECT_EQ(InvokePage(nullptr, call.Get()), E_NOINTERFACE);

  // A prompt that takes no named calls answers E_NOTIMPL.
  IViewDecorate* decorate = nullptr;
  ASSERT_TRUE(PageFactoryCallback(kPageSetupCancel, &decorate));
  auto window = ComPtr<FakeWindow>::Attach(new FakeWindow);
  // The window takes over the engine's reference here too.
  window->page = decorate;
  EXPECT_EQ(InvokePage(static_cast<ISkinWindow*>(window.Get()), call.Get()), E_NOTIMPL);
}

TEST_F(PageFrameworkTest, StandInPagesReadMalformedCallsAsEmptyNames) {
  IViewDecorate* decorate = nullptr;
  ASSERT_TRUE(PageFactoryCallback(kPageSetupIndex, &decorate));
  auto* page = dynamic_cast<StandInPage*>(PageAt(0));
  BSTR text = ::SysAllocString(L"00001004Bind00000009ab");
  EXPECT_EQ(page->Invoke(text), S_OK);
  ::SysFreeString(text);
  EXPECT_EQ(page->last_call_name(), L"");
  EXPECT_TRUE(page->last_call_args().empty());
  // No window took this reference, so the test gives it back itself.
  decorate->Release();
}

// ---- Opening pages ------------------------------------------------------

TEST_F(PageFrameworkTest, OpenPageWindowMakesThePageThroughTheFactoryAndShowsIt) {
  auto factory = ComPtr<FakeFactory>::Attach(new FakeFactory);
  auto resource = ComPtr<FakeResource>::Attach(new FakeResource);
  auto manager = ComPtr<FakeWindowManager>::Attach(new FakeWindowManager);
  // Set by hand, because FakeFactory ignores RegisterViewFactory. From here on, opening a window
  // runs the real page factory.
  manager->callback = &PageFactoryCallback;

  EXPECT_FALSE(OpenPageWindow(L"CEDSetupOneKey", kPageSetupOneKey));  // no engine
  // Share gives the engine a reference of its own, beside the one the local variable holds.
  SkinEngine engine(factory.Get(), resource.Get(), ComPtr<WindowManager>::Share(manager.Get()));
  InstallSkinEngine(&engine);
  EXPECT_EQ(CurrentWindowManager(), manager.Get());

  ComPtr<ISkinWindow> owned = OpenPageWindow(L"CEDSetupOneKey", kPageSetupOneKey);
  ASSERT_TRUE(owned);
  // Borrowed from owned, so it must not be released separately.
  ISkinWindow* window = owned.Get();
  ASSERT_EQ(factory->specs.size(), 1u);
  EXPECT_EQ(factory->specs[0]->layout, L"CEDSetupOneKey");
  EXPECT_EQ(factory->specs[0]->flags, 0);
  // The number is written out so that a changed constant shows up here.
  EXPECT_EQ(factory->specs[0]->page_id, 2402);
  EXPECT_EQ(manager->open_modes, std::vector<int>{1});
  ASSERT_EQ(PageCount(), 1u);
  // OpenWindow attached the page to the root before returning, so the page knows its window before
  // that window is created or shown.
  EXPECT_EQ(PageAt(0)->window(), manager->windows[0]->root());  // attached

  ASSERT_TRUE(CreateAndShowPage(window, true));
  FakeWindow* fake = manager->windows[0].Get();
  EXPECT_EQ(fake->create_args, (std::vector<std::vector<DWORD>>{{0, 0x80CA0000, 0, 0}}));
  // The first number is the update argument and the second the show command. The flag arrives as
  // the command: 1 for true and 0 for false.
  EXPECT_EQ(fake->show_args, (std::vector<std::pair<int, int>>{{1, 1}}));
  ASSERT_TRUE(CreateAndShowPage(window, false));
  EXPECT_EQ(fake->show_args.back(), (std::pair<int, int>{1, 0}));

  fake->create_result = false;
  // Cleared so that the emptiness checked below belongs to the refused Create alone.
  fake->show_args.clear();
  EXPECT_FALSE(CreateAndShowPage(window, true));
  EXPECT_TRUE(fake->show_args.empty());

  // A page ID the factory refuses gives no window.
  EXPECT_FALSE(OpenPageWindow(L"Nothing", 2411));
  EXPECT_EQ(PageCount(), 1u);

  // The caller owns a reference of its own and the manager keeps one:
  // releasing ours leaves the window to the manager.
  EXPECT_EQ(fake->ref_count(), 2);  // the manager's and ours
  owned.Reset();
  // The fake can still be read, because the manager's list holds the last reference.
  EXPECT_EQ(fake->ref_count(), 1);
}

TEST_F(PageFrameworkTest, LoadUiStringReadsTheInstalledEnginesTableAndIsEmptyWithoutIt) {
  EXPECT_EQ(config::LoadUiString(647), L"");
  auto factory = ComPtr<FakeFactory>::Attach(new FakeFactory);
  auto first = ComPtr<FakeResource>::Attach(new FakeResource);
  // The same id has a different text in each resource, so the text read back tells which engine's
  // table was used.
  first->strings.texts[647] = L"浏览";
  auto second = ComPtr<FakeResource>::Attach(new FakeResource);
  second->strings.texts[647] = L"安装";
  {
    SkinEngine engine(factory.Get(), first.Get(), nullptr);
    // Made but not installed: nothing reads it.
    EXPECT_EQ(config::LoadUiString(647), L"");
    EXPECT_EQ(CurrentSkinFactory(), nullptr);
    InstallSkinEngine(&engine);
    EXPECT_EQ(CurrentSkinFactory(), factory.Get());
    EXPECT_EQ(CurrentSkinResource(), first.Get());
    EXPECT_EQ(CurrentWindowManager(), nullptr);
    EXPECT_EQ(config::LoadUiString(647), L"浏览");
    // The installed table has no entry for 648, and this gives the same empty text as having no
    // engine.
    EXPECT_EQ(config::LoadUiString(648), L"");

    // Another engine replaces it, table and all.
    SkinEngine other(factory.Get(), second.Get(), nullptr);
    InstallSkinEngine(&other);
    EXPECT_EQ(CurrentSkinResource(), second.Get());
    EXPECT_EQ(config::LoadUiString(647), L"安装");
    // Installed again so that the scope ends with the outer engine current. The inner one,
    // destroyed first, must then leave it in place.
    InstallSkinEngine(&engine);
    EXPECT_EQ(config::LoadUiString(647), L"浏览");
  }  // |other| goes first without effect, then the installed |engine| removes itself
  EXPECT_EQ(CurrentSkinFactory(), nullptr);
  EXPECT_EQ(CurrentSkinResource(), nullptr);
  EXPECT_EQ(config::LoadUiString(647), L"");

  // An engine without a resource has no table: texts are empty.
  SkinEngine bare(factory.Get(), nullptr, nullptr);
  InstallSkinEngine(&bare);
  // The factory is available even though the resource is missing, so the two must be checked
  // separately.
  EXPECT_EQ(CurrentSkinFactory(), factory.Get());
  EXPECT_EQ(config::LoadUiString(647), L"");
  InstallSkinEngine(nullptr);
  EXPECT_EQ(CurrentSkinFactory(), nullptr);
}

TEST_F(PageFrameworkTest, AnEngineHoldsItsWindowManagerUntilItLetsGo) {
  auto factory = ComPtr<FakeFactory>::Attach(new FakeFactory);
  auto manager = ComPtr<FakeWindowManager>::Attach(new FakeWindowManager);
  // Taken as a baseline, so the checks below count what the engine adds or drops.
  const LONG alone = manager->ref_count();
  {
    SkinEngine engine(factory.Get(), nullptr, ComPtr<WindowManager>::Share(manager.Get()));
    InstallSkinEngine(&engine);
    EXPECT_EQ(manager->ref_count(), alone + 1);
    EXPECT_EQ(CurrentWindowManager(), manager.Get());
    // The manager can be let go early while the factory stays in use, so code that runs afterwards
    // must expect a null window manager.
    engine.ReleaseWindowManager();
    EXPECT_EQ(manager->ref_count(), alone);
    EXPECT_EQ(CurrentWindowManager(), nullptr);
    EXPECT_EQ(CurrentSkinFactory(), factory.Get());  // still installed
  }
  // Unchanged after the engine has gone: its destructor does not release the manager a second
  // time.
  EXPECT_EQ(manager->ref_count(), alone);
  SkinEngine engine(factory.Get(), nullptr, ComPtr<WindowManager>::Share(manager.Get()));
  EXPECT_EQ(manager->ref_count(), alone + 1);
  InstallSkinEngine(&engine);
  InstallSkinEngine(nullptr);  // removing it keeps the reference
  // The reference belongs to the engine object and not to its being installed. The engine was
  // declared after the manager, so it goes first and gives the reference back.
  EXPECT_EQ(manager->ref_count(), alone + 1);
}

}  // namespace
}  // namespace zem::ui
