// page_base2: the base of every page and prompt the skin engine shows.
//
// A page is a reference-counted COM object that the engine makes through
// the view factory callback (ui/win/view_factory.h) and drives through
// IViewListener (events), IViewDecorate (attach, keys), IInvoke (named
// calls) and IAnimatorEventListener (ignored).
//
// Layout: one base, the reference-count root (ComObject) that derives from
// IViewListener, IViewDecorate, IInvoke, IAnimatorEventListener in this
// order; IViewListener's table is the object's primary one and holds,
// after OnEvent, the virtual destructor, OnAttach and InitDecorate. Pages
// add the mixins of ui/win/page_mixins.h after this part.
//
// Reference count: starts at 0 (the factory adds the page list's and the
// engine's references). Release deletes the page (virtual destructor) when
// it reaches 0.
//
// QueryInterface: IUnknown and IViewListener give the primary interface,
// IViewDecorate and IInvoke their own; each success adds a reference. Any
// other IID, IAnimatorEventListener's included, fails with E_FAIL.
//
// Window: the page's window object (its root view), borrowed from the
// engine by Attach; null before. The engine keeps it alive as long as the
// page can be reached (see skin_api/skin_interfaces.h, Lifetimes).
//
// Threads: everything runs on the user-interface thread (engine callbacks,
// window timers, setup messages delivered to the page's window). The page
// remembers the thread it was made on; in builds without NDEBUG its entry
// points (OnEvent, Attach, PreTranslateKey, Invoke of the base) and the
// helpers that touch its window end the process with a trace when called
// on another thread (ZEM_CHECK_THREAD, base/win/thread_checker.h). Pages
// that override OnEvent or Invoke are checked in the helpers they call.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "protocol/win/setup_messages.h"
#include "base/win/com_object.h"
#include "base/win/com_ptr.h"
#include "base/win/thread_checker.h"
#include "skin_api/skin_interfaces.h"
#include "ui/win/dyn_func.h"

namespace zem::ui {

// Page-interface results the engine and pages use.
inline constexpr HRESULT kPageHandled = S_OK;
inline constexpr HRESULT kPageNotHandled = E_NOTIMPL;  // 0x80004001

// Codes a prompt ends with (ShowModal's result).
inline constexpr int kPromptConfirm = 6;
inline constexpr int kPromptDecline = 7;
inline constexpr int kPromptPlainClose = 1;

// Window creation for pages: extended style 0, style 0x80CA0000.
inline constexpr DWORD kPageExStyle = 0;
inline constexpr DWORD kPageStyle = kSkinPageWindowStyle;

class page_base2 : public zem::win::ComObject<page_base2, IViewListener, IViewDecorate, IInvoke,
                                              zem::win::ComHidden<IAnimatorEventListener>> {
 public:
  // IUnknown (shared by all four interfaces): the IIDs the walk does not
  // answer fail with E_FAIL.
  HRESULT QueryOther(REFIID iid, void** out);

  // IViewListener slot 3. The base answers events 17 and 18 with
  // InitDecorate and 0, every other event with E_NOTIMPL. Pages override it
  // to handle their own events (and call InitDecorate on 17 and 18).
  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;

  // Primary table after OnEvent: destructor, OnAttach, InitDecorate.
  virtual ~page_base2();
  // Called by Attach once the window is stored: pages register as
  // listener on their clickable controls here. Empty by default.
  virtual void OnAttach() {}
  // Fills the page and decides its flow; run on events 17 and 18. Empty by
  // default.
  virtual void InitDecorate() {}

  // IViewDecorate.
  // 3: stores |window|, calls OnAttach, then AddListener(2, page) on the
  // window and returns that result (E_INVALIDARG for a null window).
  HRESULT STDMETHODCALLTYPE Attach(ISkinView* window) override;
  // 4: a new empty BSTR.
  BSTR STDMETHODCALLTYPE GetDecorateName() override;
  // 5: Escape (|wparam| 27) closes the window (CloseViaSysCommand) and is
  // consumed (true); every other key false.
  bool STDMETHODCALLTYPE PreTranslateKey(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                         DWORD time, LONG x, LONG y) override;
  // 6: nothing.
  void STDMETHODCALLTYPE OnDetach() override {}

  // IInvoke slot 3. The base takes no named calls: E_NOTIMPL. Pages that
  // do override it, parse with ParseNamedCallText and return 0.
  HRESULT STDMETHODCALLTYPE Invoke(BSTR text) override;

  // IAnimatorEventListener: both ignored (S_OK).
  HRESULT STDMETHODCALLTYPE OnAnimationStep(ISkinAnimator* animator, int value) override;
  HRESULT STDMETHODCALLTYPE OnAnimationEnd(ISkinAnimator* animator) override;

  // The page's window (root view); borrowed; null before Attach.
  ISkinView* window() const { return window_; }
  // The window object's ISkinWindow (a new reference); null before Attach.
  zem::win::ComPtr<ISkinWindow> SkinWindow() const;
  // The native window; null before it is created or when there is none.
  HWND WindowHandle() const;

  // ---- Shared helpers (all act on the page's window; a missing window or
  // control leaves them without effect) -----------------------------------

  // FindControl(id, 1); its ISkinText gets a new SkinTextValue (text, 2);
  // the control's container is laid out again (0, 0, 0) and redrawn (0, 0).
  void SetControlText(int control_id, const std::wstring& text) const;
  // Clears (enable) or sets (disable) state bit 0, then redraws (1, 0).
  void EnableControl(int control_id, bool enable) const;
  // Posts WM_SYSCOMMAND / SC_CLOSE to the window.
  void CloseViaSysCommand() const;
  // Posts WM_CLOSE to the window.
  void ClosePage() const;
  // EndModal(code, 0) on the window; EndWith6 / EndWith7 for the prompts'
  // confirm and decline.
  void EndModalWith(int code) const;
  void EndWith6() const { EndModalWith(kPromptConfirm); }
  void EndWith7() const { EndModalWith(kPromptDecline); }
  // Runs |prompt| modally over this page's window; returns its end code
  // (0 when |prompt| is null).
  int ShowPromptModal(ISkinWindow* prompt) const;
  // Registers this page as event listener on a control; false when the
  // control is missing.
  bool ListenTo(int control_id);

 protected:
  page_base2() : ComObject(0) {}

  // Event 25 carrying WM_SETUP_MSG: the window message, whose wParam is the
  // record (as the worker or the page itself sent or posted it). The handler
  // takes the record with protocol::ReceivedSetupMsg(message->wParam), which
  // frees it exactly as workers/setup_messages.h says. Null for every other
  // event or message, and for a null record.
  static const SkinWindowMessage* SetupMessageOf(int event_code, void* param);
  // Event 51: writes the one-byte close flag (1 lets the window close).
  static void WriteCloseFlag(void* param, bool may_close);

  // Parses |text| into a fresh dyn_func and returns it; a text that does not
  // parse gives a call with an empty name and no arguments (which no page
  // answers). Never null.
  static zem::win::ComPtr<dyn_func> ParseNamedCallText(BSTR text);

 private:
  ISkinView* window_ = nullptr;
#ifndef NDEBUG
  zem::win::ThreadChecker ui_thread_;
#endif
};

// ---- Helpers that need no page -------------------------------------------

// A new call object: SetName(name), SetResultTarget(target) when |target|
// is not null, AddArg per argument (a null argument becomes an empty text).
zem::win::ComPtr<dyn_func> MakeNamedCall(const wchar_t* name, BSTR* target,
                                         std::initializer_list<const wchar_t*> args = {});

// Delivers |call| to the page of |target_window| (any interface of a window
// object): ISkinViewHost -> GetPage -> IInvoke; when the page answers
// IInvoke, Serialize the call and pass the text to Invoke and return its
// result. Nothing is sent (E_NOINTERFACE) when the window, its page or the
// page's IInvoke is missing; E_FAIL when the call cannot be serialized.
HRESULT InvokePage(IUnknown* target_window, IDynamicFunction* call);

// Opening another page or prompt: a WindowSpec with |layout| and |page_id|,
// then WindowManager::OpenWindow(spec, 1), which makes the page through the
// view factory. The caller owns the reference it gets (the manager keeps its
// own) and lets it go before the engine is unloaded; null when the window
// cannot be made.
zem::win::ComPtr<ISkinWindow> OpenPageWindow(const wchar_t* layout, int page_id);
// Creates the native window (0, 0x80CA0000, 0, 0), then shows it (1, 1),
// or (1, 0) when |visible| is false. False when the window cannot be
// created (nothing is shown then).
bool CreateAndShowPage(ISkinWindow* window, bool visible);

}  // namespace zem::ui
