// Stand-in engine objects for driving pages without skin_core.dll: a window
// object (root view + ISkinWindow + ISkinViewHost) with controls, a text
// value, a window spec, a window manager that asks the view factory for its
// page, a factory and a resource with a string table. They record what the
// pages did to them. Reference counts are real (ComObject); objects start
// at 1.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/win/com_object.h"
#include "base/win/com_ptr.h"
#include "skin_api/skin_interfaces.h"

namespace zem::ui::testing {

using zem::win::ComHidden;
using zem::win::ComObject;
using zem::win::ComPtr;

// Keeps the last text and kind given to Set, so a test can still read what a page passed after the
// page has let the object go.
class FakeTextValue final : public ComObject<FakeTextValue, SkinTextValue> {
 public:
  // The pointer leads into the member string, so it holds until the next Set or the end of the
  // object.
  const wchar_t* STDMETHODCALLTYPE GetText() override { return text.c_str(); }
  HRESULT STDMETHODCALLTYPE Set(const wchar_t* value, int value_kind) override {
    // A std::wstring must not be assigned from a null pointer, so null is stored as empty text.
    text = value ? value : L"";
    kind = value_kind;
    return S_OK;
  }
  std::wstring text;
  int kind = 0;
};

// A control, or (FakeWindow) the window object's root. ISkinText only
// while text_capable.
class FakeView : public ComObject<FakeView, ISkinView, ComHidden<ISkinText>> {
 public:
  explicit FakeView(int view_id) : id(view_id) {}
  virtual ~FakeView() {
    // Pairs with the AddRef in AddListener. The vector holds raw pointers, so nothing else gives
    // these references back.
    for (IViewListener* listener : listeners) listener->Release();
  }
  // Virtual so that FakeWindow can answer for its own interfaces first and pass the remaining ones
  // back here.
  virtual HRESULT QueryOther(REFIID iid, void** out) {
    return IsEqualIID(iid, IID_ISkinText) && text_capable ? Answer<ISkinText>(out) : NoInterface(out);
  }

  // ISkinView
  ISkinView* STDMETHODCALLTYPE FindControl(int control_id, int) override {
    // Searches depth first, in the order the children were added, so the first match wins if an id
    // occurs twice. With 15009 below 15007, the first comparison fails and the recursion into
    // 15007 finds it. The view itself is not compared. The result carries no added reference: the
    // children vector owns it.
    for (auto& child : children) {
      if (child->id == control_id) return child.Get();
      if (ISkinView* found = child->FindControl(control_id, 1)) return found;
    }
    return nullptr;
  }
  int STDMETHODCALLTYPE GetId() override { return id; }
  HRESULT STDMETHODCALLTYPE GetRect(RECT* rect) override {
    *rect = RECT{0, 0, 10, 10};
    return S_OK;
  }
  DWORD STDMETHODCALLTYPE GetState() override { return state; }
  HRESULT STDMETHODCALLTYPE SetState(DWORD value) override {
    state = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHidden(int hide) override {
    hidden = hide != 0;
    return S_OK;
  }
  // Null for a root. No reference is added for the caller.
  ISkinView* STDMETHODCALLTYPE GetContainer() override { return container; }
  HRESULT STDMETHODCALLTYPE AddListener(int kind, IViewListener* listener) override {
    // Kind and listener are pushed together, so the same index in both vectors belongs to one
    // registration. The listener is stored and counted whatever add_listener_result says.
    listener_kinds.push_back(kind);
    listener->AddRef();
    listeners.push_back(listener);
    return add_listener_result;
  }
  HRESULT STDMETHODCALLTYPE Relayout(int a, int b, int c) override {
    // Calls are kept as text, so one vector comparison checks their order, their arguments and
    // that there were no others.
    calls.push_back(L"Relayout(" + std::to_wstring(a) + L"," + std::to_wstring(b) + L"," +
                    std::to_wstring(c) + L")");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Measure(int, SIZE* extent) override {
    *extent = SIZE{0, 0};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Redraw(int now, int reserved) override {
    calls.push_back(L"Redraw(" + std::to_wstring(now) + L"," + std::to_wstring(reserved) + L")");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ClientToScreen(POINT*) override { return S_OK; }

  // ISkinText
  HRESULT STDMETHODCALLTYPE GetText(BSTR* value) override {
    *value = ::SysAllocString(text.c_str());
    // The BSTR is the caller's own copy, to be freed with SysFreeString.
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetText(SkinTextValue* value) override {
    // The text is copied and the value object is not kept, so the caller may release it
    // afterwards. A null value clears the text.
    text = value ? value->GetText() : L"";
    calls.push_back(L"SetText");
    return S_OK;
  }

  // Adds a control below this view.
  FakeView* AddChild(int child_id) {
    // Attach takes over the reference the object starts with. After the copy into children and the
    // end of this local, the parent holds the child alone, and the returned pointer is good for as
    // long as it does.
    auto child = ComPtr<FakeView>::Attach(new FakeView(child_id));
    // A plain back pointer: a counted one would make parent and child keep each other alive.
    child->container = this;
    children.push_back(child);
    return child.Get();
  }

  int id;
  bool text_capable = true;
  DWORD state = 0;
  bool hidden = false;
  std::wstring text;
  ISkinView* container = nullptr;
  std::vector<ComPtr<FakeView>> children;
  std::vector<IViewListener*> listeners;  // one reference each
  std::vector<int> listener_kinds;
  std::vector<std::wstring> calls;
  // What AddListener returns; a test sets it before attaching a page.
  HRESULT add_listener_result = S_OK;
};

// A window object: root view, ISkinWindow and ISkinViewHost.
class FakeWindow final : public FakeView, public ISkinWindow, public ISkinViewHost {
 public:
  FakeWindow() : FakeView(0) { text_capable = false; }
  ~FakeWindow() override {
    // Runs before the FakeView destructor releases the listeners. A page that is also registered
    // as a listener therefore survives this Release and goes with the later one at the earliest.
    if (page) page->Release();
  }
  // The interface bases each bring their own IUnknown methods. Forwarding them to FakeView gives
  // one count, whichever interface pointer is used.
  ULONG STDMETHODCALLTYPE AddRef() override { return FakeView::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FakeView::Release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return FakeView::QueryInterface(iid, out);
  }
  // The window's own interfaces are tried first. With host_capable off, ISkinViewHost falls
  // through to FakeView, which refuses it.
  HRESULT QueryOther(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_ISkinWindow)) {
      *out = static_cast<ISkinWindow*>(this);
    } else if (IsEqualIID(iid, IID_ISkinViewHost) && host_capable) {
      *out = static_cast<ISkinViewHost*>(this);
    } else {
      return FakeView::QueryOther(iid, out);
    }
    // A pointer handed out by a query must be counted. The fallback above has already returned, so
    // its answer is not counted twice.
    FakeView::AddRef();
    return S_OK;
  }

  // ISkinWindow
  bool STDMETHODCALLTYPE Create(DWORD ex_style, DWORD style, int a, int b) override {
    // Recorded before the result is given, so a refused Create leaves its arguments behind too.
    create_args.push_back({ex_style, style, static_cast<DWORD>(a), static_cast<DWORD>(b)});
    return create_result;
  }
  HRESULT STDMETHODCALLTYPE Show(int update, int command) override {
    show_args.push_back({update, command});
    return S_OK;
  }
  HWND STDMETHODCALLTYPE GetHwnd() override { return hwnd; }
  int STDMETHODCALLTYPE ShowModal(HWND owner, int) override {
    // Returns the preset result at once, without a message loop, so a test does not block.
    modal_owner = owner;
    return modal_result;
  }
  HRESULT STDMETHODCALLTYPE EndModal(int code, int reserved) override {
    end_modal.push_back({code, reserved});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Redecorate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTitle(SkinTextValue*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTemplate(IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Move(int, int, int, int, int) override { return S_OK; }

  // ISkinViewHost
  IUnknown* STDMETHODCALLTYPE GetPage() override { return page; }

  // A FakeWindow has several base subobjects at different addresses. Tests pass and compare this
  // one, so equal pointers mean the same window.
  ISkinView* root() { return static_cast<ISkinView*>(this); }

  HWND hwnd = nullptr;
  IUnknown* page = nullptr;  // one reference, as the engine holds it
  bool host_capable = true;
  bool create_result = true;
  int modal_result = 0;
  HWND modal_owner = nullptr;
  std::vector<std::vector<DWORD>> create_args;
  std::vector<std::pair<int, int>> show_args;
  std::vector<std::pair<int, int>> end_modal;
};

class FakeWindowSpec final : public ComObject<FakeWindowSpec, WindowSpec> {
 public:
  HRESULT STDMETHODCALLTYPE SetLayoutName(const wchar_t* name) override {
    // The name is copied and must not be null.
    layout = name;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFlags(int value) override {
    flags = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPageId(int value) override {
    page_id = value;
    return S_OK;
  }
  std::wstring layout;
  // Starts at -1 so that an explicit SetFlags(0) can be told from no call.
  int flags = -1;
  int page_id = 0;
};

// Opens FakeWindows; the page comes from the registered callback and is
// attached, as the engine does.
class FakeWindowManager final : public ComObject<FakeWindowManager, WindowManager> {
 public:
  ISkinWindow* STDMETHODCALLTYPE OpenWindow(WindowSpec* spec, int mode) override {
    // Valid because the specs come from FakeFactory, which makes them as FakeWindowSpec.
    auto* fake_spec = static_cast<FakeWindowSpec*>(spec);
    // Recorded before anything can fail, so refused openings are listed as well.
    opened.push_back({fake_spec->layout, fake_spec->page_id});
    open_modes.push_back(mode);
    if (!callback) return nullptr;
    IViewDecorate* page = nullptr;
    // Refusal comes before a window is made, so there is nothing to undo.
    if (!callback(fake_spec->page_id, &page) || !page) return nullptr;
    auto window = ComPtr<FakeWindow>::Attach(new FakeWindow);
    // Stored without AddRef: the reference the callback handed out moves to the window, whose
    // destructor releases it.
    window->page = page;  // the engine's reference
    page->Attach(window->root());
    windows.push_back(window);  // the manager's own reference
    window->AddRef();           // the caller's
    // The count goes from 1 at creation to 2 in windows and 3 for the caller. The local pointer
    // then drops its own, which leaves 2.
    return window.Get();
  }
  ViewFactoryCallback callback = nullptr;
  std::vector<std::pair<std::wstring, int>> opened;
  std::vector<int> open_modes;
  std::vector<ComPtr<FakeWindow>> windows;
};

// A member of FakeResource: the last Release leaves it alone.
class FakeStringTable final : public ComObject<FakeStringTable, SkinStringTable> {
 public:
  // Deleting here would free part of a FakeResource, which holds the table by value and destroys
  // it itself.
  void OnFinalRelease() {}
  const wchar_t* STDMETHODCALLTYPE GetString(int id) override {
    // Looking up with find leaves the map unchanged. An unknown id gives an empty text, not null.
    auto it = texts.find(id);
    return it == texts.end() ? L"" : it->second.c_str();
  }
  bool STDMETHODCALLTYPE LoadFile(const wchar_t*) override { return false; }
  std::map<int, std::wstring> texts;
};

class FakeResource final : public ComObject<FakeResource, SkinResource> {
 public:
  // Borrowed: no reference is added, and the table lives exactly as long as the resource.
  SkinStringTable* STDMETHODCALLTYPE GetStringTable() override { return &strings; }
  bool STDMETHODCALLTYPE FindTemplate(const wchar_t*, int*) override { return false; }
  HRESULT STDMETHODCALLTYPE SelectSkin(const wchar_t*) override { return S_OK; }
  FakeStringTable strings;
};

class FakeFactory final : public ComObject<FakeFactory, SkinFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateObject(int kind, IUnknown** out) override {
    // Kinds that are refused below are recorded too.
    created_kinds.push_back(kind);
    if (kind == kSkinObjectTextValue) {
      auto* value = new FakeTextValue;
      // Share adds a reference for the list, while the one from creation goes to the caller
      // through out. Tests can thus look at the text after the page has released it.
      text_values.push_back(ComPtr<FakeTextValue>::Share(value));
      *out = value;
      return S_OK;
    }
    if (kind == kSkinObjectWindowSpec) {
      auto* spec = new FakeWindowSpec;
      // Two references here as well: the list's and the caller's.
      specs.push_back(ComPtr<FakeWindowSpec>::Share(spec));
      *out = spec;
      return S_OK;
    }
    *out = nullptr;
    return E_INVALIDARG;
  }
  bool STDMETHODCALLTYPE CreateFromTemplate(int, int, IUnknown** out) override {
    *out = nullptr;
    return false;
  }
  HRESULT STDMETHODCALLTYPE RegisterViewFactory(ViewFactoryCallback, int, int, int) override {
    // The registration is not kept. A test that opens windows sets FakeWindowManager::callback
    // itself.
    return S_OK;
  }
  std::vector<int> created_kinds;
  std::vector<ComPtr<FakeTextValue>> text_values;
  std::vector<ComPtr<FakeWindowSpec>> specs;
};

}  // namespace zem::ui::testing
