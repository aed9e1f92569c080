/*
 * Gives pages their default answers to the skin engine and the helpers to reach their window,
 * their controls and one another. Attach stores the window that the member helpers depend on;
 * decorate events then lead to InitDecorate. To talk to another page, a caller builds a call with
 * MakeNamedCall and hands it to InvokePage, which passes it as text to that page's Invoke, where
 * ParseNamedCallText rebuilds it. The free helpers take the factory and window manager from the
 * installed engine, so they open nothing without one.
 */
#include "ui/win/page_base2.h"

#include <atomic>

#include "base/win/scoped_com_memory.h"
#include "protocol/win/setup_messages.h"
#include "ui/win/skin_engine_loader.h"

namespace zem::ui {
namespace {

using zem::win::As;
using zem::win::ComPtr;

constexpr WPARAM kEscapeKey = VK_ESCAPE;  // 27


}  // namespace

// ---- IUnknown ----------------------------------------------------------

HRESULT page_base2::QueryOther(REFIID, void** out) {
  *out = nullptr;
  return E_FAIL;
}

page_base2::~page_base2() = default;

// ---- IViewListener -----------------------------------------------------

HRESULT STDMETHODCALLTYPE page_base2::OnEvent(int, int event_code, void*) {
  ZEM_CHECK_THREAD(ui_thread_);
  // Both events run InitDecorate, so an override can run more than once for the same page and has
  // to tolerate that.
  if (event_code == kSkinEventDecorate || event_code == kSkinEventRedecorate) {
    InitDecorate();
    return kPageHandled;
  }
  return kPageNotHandled;
}

// ---- IViewDecorate -----------------------------------------------------

HRESULT STDMETHODCALLTYPE page_base2::Attach(ISkinView* window) {
  ZEM_CHECK_THREAD(ui_thread_);
  // Stored before OnAttach, because ListenTo and the other helpers called there look controls up
  // through window_. With a null window OnAttach still runs, and those helpers do nothing.
  window_ = window;
  OnAttach();
  if (!window) return E_INVALIDARG;
  return window->AddListener(kSkinListenEvents, static_cast<IViewListener*>(this));
}

BSTR STDMETHODCALLTYPE page_base2::GetDecorateName() { return ::SysAllocString(L""); }

bool STDMETHODCALLTYPE page_base2::PreTranslateKey(HWND, UINT, WPARAM wparam, LPARAM, DWORD,
                                                   LONG, LONG) {
  ZEM_CHECK_THREAD(ui_thread_);
  if (wparam != kEscapeKey) return false;
  CloseViaSysCommand();
  return true;
}

// ---- IInvoke, IAnimatorEventListener -----------------------------------

HRESULT STDMETHODCALLTYPE page_base2::Invoke(BSTR) {
  ZEM_CHECK_THREAD(ui_thread_);
  return kPageNotHandled;
}

HRESULT STDMETHODCALLTYPE page_base2::OnAnimationStep(ISkinAnimator*, int) { return S_OK; }
HRESULT STDMETHODCALLTYPE page_base2::OnAnimationEnd(ISkinAnimator*) { return S_OK; }

ComPtr<dyn_func> page_base2::ParseNamedCallText(BSTR text) {
  ComPtr<dyn_func> call = NewDynFunc();
  // A failed parse changes nothing: the fresh call stays empty.
  call->Deserialize(text, nullptr);
  return call;
}

const SkinWindowMessage* page_base2::SetupMessageOf(int event_code, void* param) {
  // The event code is tested before the cast, since it alone tells that |param| points to a window
  // message.
  if (event_code != kSkinEventWindowMessage || !param) return nullptr;
  const auto* message = static_cast<const SkinWindowMessage*>(param);
  if (message->message != zem::protocol::WM_SETUP_MSG || message->wParam == 0) return nullptr;
  return message;
}

void page_base2::WriteCloseFlag(void* param, bool may_close) {
  if (param) *static_cast<BYTE*>(param) = may_close ? 1 : 0;
}

// ---- Window access and helpers -----------------------------------------

ComPtr<ISkinWindow> page_base2::SkinWindow() const {
  ZEM_CHECK_THREAD(ui_thread_);
  return As<ISkinWindow>(window_);
}

HWND page_base2::WindowHandle() const {
  ComPtr<ISkinWindow> window = SkinWindow();
  return window ? window->GetHwnd() : nullptr;
}

void page_base2::SetControlText(int control_id, const std::wstring& text) const {
  ZEM_CHECK_THREAD(ui_thread_);
  if (!window_) return;
  ISkinView* control = window_->FindControl(control_id, 1);
  if (!control) return;
  ComPtr<ISkinText> text_control = As<ISkinText>(control);
  SkinFactory* factory = CurrentSkinFactory();
  // Without a text interface or an installed engine the text stays as it was, but the container
  // below is still laid out and redrawn.
  if (text_control && factory) {
    ComPtr<IUnknown> object;
    if (SUCCEEDED(factory->CreateObject(kSkinObjectTextValue, object.Receive())) && object) {
      ComPtr<SkinTextValue> value = object.As<SkinTextValue>();
      if (value) {
        value->Set(text.c_str(), kSkinTextPlain);
        text_control->SetText(value.Get());
      }
    }
  }
  if (ISkinView* container = control->GetContainer()) {
    container->Relayout(0, 0, 0);
    container->Redraw(0, 0);
  }
}

void page_base2::EnableControl(int control_id, bool enable) const {
  ZEM_CHECK_THREAD(ui_thread_);
  if (!window_) return;
  ISkinView* control = window_->FindControl(control_id, 1);
  if (!control) return;
  DWORD state = control->GetState();
  // Only the disabled bit changes: state 6 becomes 7 when disabled and 6 again when enabled.
  state = enable ? (state & ~kSkinStateDisabled) : (state | kSkinStateDisabled);
  control->SetState(state);
  control->Redraw(1, 0);
}

void page_base2::CloseViaSysCommand() const {
  // Posted rather than sent, so the calling handler returns before the window acts on the close.
  if (HWND hwnd = WindowHandle()) ::PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void page_base2::ClosePage() const {
  if (HWND hwnd = WindowHandle()) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

void page_base2::EndModalWith(int code) const {
  // The code given here is what ShowPromptModal returns to the page that opened the prompt:
  // EndWith6 in the prompt yields 6 there.
  if (ComPtr<ISkinWindow> window = SkinWindow()) window->EndModal(code, 0);
}

int page_base2::ShowPromptModal(ISkinWindow* prompt) const {
  ZEM_CHECK_THREAD(ui_thread_);
  // 0 differs from the prompt codes 1, 6 and 7, so a caller can tell that no prompt ran.
  if (!prompt) return 0;
  return prompt->ShowModal(WindowHandle(), 0);
}

bool page_base2::ListenTo(int control_id) {
  ZEM_CHECK_THREAD(ui_thread_);
  // Before Attach there is no window to search, so OnAttach is the earliest useful place to call
  // this.
  if (!window_) return false;
  ISkinView* control = window_->FindControl(control_id, 1);
  if (!control) return false;
  control->AddListener(kSkinListenEvents, static_cast<IViewListener*>(this));
  return true;
}

// ---- Helpers that need no page -----------------------------------------

ComPtr<dyn_func> MakeNamedCall(const wchar_t* name, BSTR* target,
                               std::initializer_list<const wchar_t*> args) {
  ComPtr<dyn_func> call = NewDynFunc();
  call->SetName(name);
  if (target) call->SetResultTarget(target);
  for (const wchar_t* arg : args) call->AddArg(arg ? arg : L"");
  return call;
}

HRESULT InvokePage(IUnknown* target_window, IDynamicFunction* call) {
  if (!target_window || !call) return E_NOINTERFACE;
  ComPtr<ISkinViewHost> host = As<ISkinViewHost>(target_window);
  if (!host) return E_NOINTERFACE;
  IUnknown* page = host->GetPage();  // borrowed
  ComPtr<IInvoke> invoke = As<IInvoke>(page);
  if (!invoke) return E_NOINTERFACE;
  // The text is freed when this function returns, so the receiving page must copy what it wants to
  // keep. Invoke runs before the return, so a result target that is a local variable of the caller
  // is still valid when the page calls SetResult.
  zem::win::ScopedBstr text;
  if (FAILED(call->Serialize(text.Receive())) || !text) return E_FAIL;
  return invoke->Invoke(text.Get());
}

ComPtr<ISkinWindow> OpenPageWindow(const wchar_t* layout, int page_id) {
  SkinFactory* factory = CurrentSkinFactory();
  WindowManager* manager = CurrentWindowManager();
  // The manager can be null while the factory is not, once the engine has released its window
  // manager, so both are tested.
  if (!factory || !manager) return nullptr;
  ComPtr<IUnknown> object;
  if (FAILED(factory->CreateObject(kSkinObjectWindowSpec, object.Receive())) || !object) {
    return nullptr;
  }
  ComPtr<WindowSpec> spec = object.As<WindowSpec>();
  if (!spec) return nullptr;
  spec->SetLayoutName(layout ? layout : L"");
  spec->SetFlags(0);
  spec->SetPageId(page_id);
  // Attach takes over the reference that OpenWindow returns without adding another; adding one
  // would keep the window object alive after the caller lets go.
  return ComPtr<ISkinWindow>::Attach(manager->OpenWindow(spec.Get(), kSkinOpenWithPage));
}

bool CreateAndShowPage(ISkinWindow* window, bool visible) {
  if (!window) return false;
  // The native window must exist before Show. With |visible| false it is still created, so it has
  // a handle and can receive messages while hidden.
  if (!window->Create(kPageExStyle, kPageStyle, 0, 0)) return false;
  window->Show(1, visible ? 1 : 0);
  return true;
}

}  // namespace zem::ui
