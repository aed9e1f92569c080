/*
 * Presents the views of a skin window to screen readers as a tree of IAccessible objects.
 * AnswerGetObject wraps a view in a ViewAccessible, which keeps just a window handle and a serial
 * number and finds the view again when it is asked about it; if that fails, the answer is
 * CO_E_OBJNOTCONNECTED. Names, roles, states, values and children are worked out by the free
 * functions from the live views, so nothing is cached. The Notify functions raise the events that
 * tell readers to ask again, and so belong after the change they report.
 */
#include "skin_engine/skin_accessible.h"

#include <string>
#include <vector>

#include "skin_engine/skin_window_internal.h"

namespace zem::skin {
namespace {

// IAccessible's IID is __uuidof(IAccessible) throughout: MinGW's import
// library resolves IID_IAccessible to a code thunk, not to the GUID.

// Default action names: string-table entries, as the other UI texts.
constexpr wchar_t kActionPress[] = L"#784";
constexpr wchar_t kActionCheck[] = L"#785";
constexpr wchar_t kActionUncheck[] = L"#786";
constexpr wchar_t kActionJump[] = L"#787";

// A view that is an accessible object of its own.
bool IsAccessible(const ViewObject* v) {
  switch (v->kind_) {
    case ViewKind::kText:
    case ViewKind::kButton:
    case ViewKind::kLink:
    case ViewKind::kCheck:
    case ViewKind::kEdit:
    case ViewKind::kRichEdit:
    case ViewKind::kProgress:
      return true;
    case ViewKind::kPanel:
    case ViewKind::kImage:
      // Without a label these have nothing to announce, so they are left out of the tree.
      return !v->label_.empty();
    // The root lands here too, so code that accepts it tests for kRoot separately.
    default:
      return false;
  }
}

// The accessible children of |view| in layout order: its accessible
// descendants, looking through panels that are no objects themselves.
void CollectChildren(ViewObject* view, std::vector<ViewObject*>* out) {
  // The descent stops at an accessible view, so no view appears in two lists. A root with a text,
  // an unlabelled panel of two buttons and a labelled panel of one check box gets four children:
  // text, button, button, labelled panel.
  for (auto& child : view->children_) {
    if (IsAccessible(child.get())) out->push_back(child.get());  // a labelled panel holds its own children
    else CollectChildren(child.get(), out);
  }
}

// Other kinds are leaves and give an empty list. Hidden views stay in the list and are marked by
// StateOf, so positions do not depend on visibility. get_accChild uses these positions, counted
// from one, as child ids.
std::vector<ViewObject*> ChildrenOf(ViewObject* view) {
  std::vector<ViewObject*> children;
  if (view->kind_ == ViewKind::kRoot || view->kind_ == ViewKind::kPanel) CollectChildren(view, &children);
  return children;
}

// The accessible object |view| belongs to: its nearest accessible ancestor
// (the root at the top).
ViewObject* AccessibleParent(ViewObject* view) {
  // Has to agree with CollectChildren on which views are skipped, because accNavigate looks for a
  // view among the children of the parent found here. For the root itself the loop does not run
  // and the result is null.
  for (ViewObject* p = view->parent_; p; p = p->parent_) {
    if (p->kind_ == ViewKind::kRoot || IsAccessible(p)) return p;
  }
  return nullptr;
}

ViewObject* FindBySerial(ViewObject* root, int serial) {
  ViewObject* found = nullptr;
  // The walk goes on after a match, and the !found test keeps the first one. Null tells
  // ViewAccessible that its view is gone.
  ForEachView(root, [&found, serial](ViewObject* v) {
    if (!found && v->serial_ == serial) found = v;
  });
  return found;
}

// The text laid out last before |view| (its caption, in dialog manner).
std::wstring TextBefore(ViewObject* view) {
  std::wstring last;
  bool done = false;
  // Each non-empty text overwrites the last until the walk reaches the view. With a text "Name"
  // followed by two edits, both edits get "Name", since no other text comes between them.
  ForEachView(view->window_->root(), [&](ViewObject* v) {
    if (done) return;
    if (v == view) {
      done = true;
      return;
    }
    if (v->kind_ == ViewKind::kText && !v->text_.empty()) last = v->text_;
  });
  return last;
}

std::wstring NameOf(ViewObject* v) {
  WindowObject* window = v->window_;
  switch (v->kind_) {
    case ViewKind::kRoot: {
      // A tooltip is named by its visible texts instead of its title, joined by single spaces:
      // "Saved" and "Click to open" become "Saved Click to open".
      if (!window->is_tooltip()) return window->title();
      std::wstring joined;
      ForEachView(v, [&joined](ViewObject* t) {
        if (t->kind_ == ViewKind::kText && !t->text_.empty() && t->EffectivelyVisible())
          joined += (joined.empty() ? L"" : L" ") + t->text_;
      });
      return joined;
    }
    case ViewKind::kEdit:
    case ViewKind::kRichEdit:
    case ViewKind::kProgress:
      // The label comes first, then the text before the view, then the window title. The view's
      // own text is not used, because for an edit that is its content, which ValueOf reports.
      if (!v->label_.empty()) return v->label_;
      {
        std::wstring before = TextBefore(v);
        return before.empty() ? window->title() : before;
      }
    default:
      // Here the text is what the user sees, so it wins and the label only fills in when there is
      // none.
      return v->text_.empty() ? v->label_ : v->text_;
  }
}

LONG RoleOf(ViewObject* v) {
  switch (v->kind_) {
    case ViewKind::kRoot: return v->window_->is_tooltip() ? ROLE_SYSTEM_TOOLTIP : ROLE_SYSTEM_DIALOG;
    case ViewKind::kText: return ROLE_SYSTEM_STATICTEXT;
    case ViewKind::kButton: return ROLE_SYSTEM_PUSHBUTTON;
    case ViewKind::kLink: return ROLE_SYSTEM_LINK;
    case ViewKind::kCheck: return ROLE_SYSTEM_CHECKBUTTON;
    case ViewKind::kEdit:
    case ViewKind::kRichEdit: return ROLE_SYSTEM_TEXT;
    case ViewKind::kProgress: return ROLE_SYSTEM_PROGRESSBAR;
    case ViewKind::kImage: return ROLE_SYSTEM_GRAPHIC;
    case ViewKind::kPanel: return ROLE_SYSTEM_GROUPING;
    default: return ROLE_SYSTEM_CLIENT;
  }
}

LONG StateOf(ViewObject* v) {
  LONG state = 0;
  HWND window = v->window_->GetHwnd();
  // A view counts as invisible when it is hidden itself, when its window has no handle yet, or
  // when the window is not shown.
  if (!v->EffectivelyVisible() || !window || !::IsWindowVisible(window)) state |= STATE_SYSTEM_INVISIBLE;
  // A text with no characters shows nothing (a status line not yet set).
  if (v->kind_ == ViewKind::kText && v->text_.empty()) state |= STATE_SYSTEM_INVISIBLE;
  // The root returns early: the checks below concern a view's own control and kind.
  if (v->kind_ == ViewKind::kRoot) {
    if (window && ::GetForegroundWindow() == window) state |= STATE_SYSTEM_FOCUSED;
    return state | STATE_SYSTEM_FOCUSABLE;
  }
  // Either the skin's disabled flag or a disabled native control is enough. Views may have no
  // control, hence the hwnd_ tests here and below.
  if ((v->state_ & kSkinStateDisabled) || (v->hwnd_ && !::IsWindowEnabled(v->hwnd_)))
    state |= STATE_SYSTEM_UNAVAILABLE;
  if (v->hwnd_ && (::GetWindowLongPtrW(v->hwnd_, GWL_STYLE) & WS_TABSTOP)) state |= STATE_SYSTEM_FOCUSABLE;
  // GetFocus knows only the calling thread's message queue, so this is meaningful on the thread
  // that owns the window.
  if (v->hwnd_ && ::GetFocus() == v->hwnd_) state |= STATE_SYSTEM_FOCUSED;
  switch (v->kind_) {
    case ViewKind::kCheck:
      if (v->GetState() & kSkinStateTicked) state |= STATE_SYSTEM_CHECKED;
      break;
    case ViewKind::kButton:
      if (v->window_->DefaultButton() == v) state |= STATE_SYSTEM_DEFAULT;
      break;
    case ViewKind::kLink: state |= STATE_SYSTEM_LINKED; break;
    case ViewKind::kText:
    case ViewKind::kImage: state |= STATE_SYSTEM_READONLY; break;
    case ViewKind::kEdit:
    case ViewKind::kRichEdit:
      if (v->readonly_) state |= STATE_SYSTEM_READONLY;
      break;
    default: break;
  }
  return state;
}

// An empty result means the view has no default action, and accDoDefaultAction refuses on that
// basis. A check box names what a press would do next, so a ticked one answers with
// kActionUncheck.
std::wstring DefaultActionOf(ViewObject* v) {
  switch (v->kind_) {
    case ViewKind::kButton: return Engine::Get().ResolveText(kActionPress);
    case ViewKind::kLink: return Engine::Get().ResolveText(kActionJump);
    case ViewKind::kCheck:
      return Engine::Get().ResolveText((v->GetState() & kSkinStateTicked) ? kActionUncheck : kActionCheck);
    default: return {};
  }
}

std::wstring ValueOf(ViewObject* v) {
  switch (v->kind_) {
    case ViewKind::kProgress: return std::to_wstring(v->position_) + L"%";
    case ViewKind::kEdit:
    case ViewKind::kRichEdit: {
      // Before the control exists the stored text is the value; afterwards the control holds what
      // the user has typed.
      if (!v->hwnd_) return v->text_;
      const int length = ::GetWindowTextLengthW(v->hwnd_);
      // One extra character makes room for the terminator, and the resize drops it again. For
      // "abc" the buffer has 4 characters, GetWindowTextW returns 3 and the string ends with
      // length 3. The returned count is used because the reported length may be larger than the
      // real one.
      std::wstring text(static_cast<size_t>(length) + 1, L'\0');
      text.resize(static_cast<size_t>(::GetWindowTextW(v->hwnd_, text.data(), length + 1)));
      return text;
    }
    default: return {};
  }
}

// Screen rectangle of |v| in pixels at the window's scale.
bool ScreenRectOf(ViewObject* v, RECT* rect) {
  HWND window = v->window_->GetHwnd();
  if (!window) return false;
  // The root covers the whole window including its frame. Other views hold client coordinates, and
  // MapWindowPoints moves both corners: {10, 20, 110, 50} with the client origin at (300, 200)
  // becomes {310, 220, 410, 250}.
  if (v->kind_ == ViewKind::kRoot) return ::GetWindowRect(window, rect) != FALSE;
  *rect = v->rect_;
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // S_FALSE with a null string is how IAccessible says that a property has no value. A string that
  // is returned belongs to the caller, who frees it with SysFreeString.
  if (text.empty()) return S_FALSE;
  *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Children are objects of their own, reached through get_accChild, so methods taking a child id
// accept just the object itself.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// One view of one window as an accessible object. Its own reference
// count; it holds no reference to the window object, only the handle.
class ViewAccessible final : public win::ComObject<ViewAccessible, IAccessible> {
 public:
  ViewAccessible(HWND window, int serial) : window_(window), serial_(serial) {}

  // Each call makes a new object, so one view can have several at a time. Compare views or
  // serials, not interface pointers.
  static win::ComPtr<IAccessible> For(ViewObject* view) {
    return win::ComPtr<IAccessible>::Attach(new ViewAccessible(view->window_->GetHwnd(), view->serial_));
  }

  // IUnknown: IAccessible, and IDispatch, its base.
  HRESULT QueryOther(REFIID iid, void** out) {
    return iid == IID_IDispatch ? Answer<IAccessible>(out) : NoInterface(out);
  }

  // IDispatch: readers use the IAccessible methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // The out value is cleared before the lookup, so a caller that ignores the error finds null
    // and not a stray pointer. The other methods that hand out objects follow the same order.
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    if (v->kind_ == ViewKind::kRoot) {
      // The window's own frame object, as the system makes it.
      return ::AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                          reinterpret_cast<void**>(parent));
    }
    ViewObject* p = AccessibleParent(v);
    if (!p) return S_FALSE;
    // The temporary from For is released at the end of this statement; the reference taken by
    // QueryInterface keeps the object alive for the caller.
    return For(p)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    *count = static_cast<long>(ChildrenOf(v).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    std::vector<ViewObject*> children = ChildrenOf(v);
    // Ids start at one. With three children, 1 to 3 map to indexes 0 to 2, while 0 (CHILDID_SELF)
    // and 4 are refused.
    if (child.lVal < 1 || static_cast<size_t>(child.lVal) > children.size()) return E_INVALIDARG;
    return For(children[child.lVal - 1])->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return Text(child, name, [](ViewObject* v) { return NameOf(v); });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return Text(child, value, [](ViewObject* v) { return ValueOf(v); });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    // The empty string makes ReturnText answer S_FALSE: there is no description.
    return Text(child, text, [](ViewObject*) { return std::wstring(); });
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return Number(child, role, [](ViewObject* v) { return RoleOf(v); });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return Number(child, state, [](ViewObject* v) { return StateOf(v); });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
    return Text(child, text, [](ViewObject*) { return std::wstring(); });
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
    return Text(child, text, [](ViewObject*) { return std::wstring(); });
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    ::VariantInit(focus);
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    HWND focused = ::GetFocus();
    // The hwnd_ test matters: GetFocus may return null, which would otherwise equal the null
    // handle of a view without a control.
    if (v->hwnd_ && focused == v->hwnd_) {
      focus->vt = VT_I4;
      focus->lVal = CHILDID_SELF;
      return S_OK;
    }
    // Compares direct accessible children only. Focus on a control inside a labelled panel gives
    // S_FALSE here and is found by asking the panel.
    for (ViewObject* c : ChildrenOf(v)) {
      if (c->hwnd_ && c->hwnd_ == focused) {
        focus->vt = VT_DISPATCH;
        return For(c)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&focus->pdispVal));
      }
    }
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    ::VariantInit(selection);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return Text(child, action, [](ViewObject* v) { return DefaultActionOf(v); });
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    if (!IsSelf(child)) return E_INVALIDARG;
    // Taking focus is the one selection supported; other flags that come with it are ignored.
    if (!(flags & SELFLAG_TAKEFOCUS)) return DISP_E_MEMBERNOTFOUND;
    // SetFocus is skipped for a view that has no control or whose control is hidden or disabled,
    // and S_FALSE tells the caller that focus did not move.
    if (!v->hwnd_ || !::IsWindowVisible(v->hwnd_) || !::IsWindowEnabled(v->hwnd_)) return S_FALSE;
    ::SetFocus(v->hwnd_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    if (!IsSelf(child)) return E_INVALIDARG;
    RECT r;
    // The four values stay zero here. On success the edges become a size: {310, 220, 410, 250} is
    // reported as 310, 220, 100, 30.
    if (!ScreenRectOf(v, &r)) return S_FALSE;
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    ::VariantInit(end);
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    if (!IsSelf(start)) return E_INVALIDARG;
    // Stays null when there is nothing in that direction, which ends in S_FALSE with an empty
    // variant.
    ViewObject* target = nullptr;
    if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
      std::vector<ViewObject*> children = ChildrenOf(v);
      if (!children.empty()) target = direction == NAVDIR_FIRSTCHILD ? children.front() : children.back();
    } else if (direction == NAVDIR_NEXT || direction == NAVDIR_PREVIOUS) {
      ViewObject* p = AccessibleParent(v);
      if (p) {
        std::vector<ViewObject*> siblings = ChildrenOf(p);
        // Moves in layout order without wrapping. Among A, B, C, next from B is C and previous is
        // A, while next from C finds nothing. Siblings may sit in different unlabelled panels. The
        // root has no accessible parent and so no siblings.
        for (size_t i = 0; i < siblings.size(); ++i) {
          if (siblings[i] != v) continue;
          if (direction == NAVDIR_NEXT && i + 1 < siblings.size()) target = siblings[i + 1];
          if (direction == NAVDIR_PREVIOUS && i > 0) target = siblings[i - 1];
        }
      }
    } else {
      // Directions by screen position, such as NAVDIR_UP, are not supported.
      return E_NOTIMPL;
    }
    if (!target) return S_FALSE;
    end->vt = VT_DISPATCH;
    return For(target)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&end->pdispVal));
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    ::VariantInit(hit);
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    const POINT pt = {x, y};
    RECT r;
    // The order of the tests matters: r is filled only when ScreenRectOf succeeds, so PtInRect
    // must come second. The child loop relies on the same order.
    if (!ScreenRectOf(v, &r) || !::PtInRect(&r, pt)) return S_FALSE;
    // The topmost (last laid out) visible child under the point.
    std::vector<ViewObject*> children = ChildrenOf(v);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      RECT cr;
      if ((*it)->EffectivelyVisible() && ScreenRectOf(*it, &cr) && ::PtInRect(&cr, pt)) {
        // Goes down one level only. For a button in a labelled panel the root answers with the
        // panel, and the caller repeats the test on that.
        hit->vt = VT_DISPATCH;
        return For(*it)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&hit->pdispVal));
      }
    }
    // Inside this object but over no visible child, so the object itself is hit.
    hit->vt = VT_I4;
    hit->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    if (!IsSelf(child)) return E_INVALIDARG;
    // The action is carried out as a click message, so it needs a control as well as an action
    // name.
    if (DefaultActionOf(v).empty() || !v->hwnd_) return DISP_E_MEMBERNOTFOUND;
    // A hidden or disabled control must not be clicked on a reader's behalf. S_OK below means that
    // the click was queued, not that it has been handled.
    if (!v->EffectivelyVisible() || !::IsWindowEnabled(v->hwnd_)) return E_FAIL;
    // Posted: the click may open a modal prompt, and the caller must not
    // wait for it to close.
    return ::PostMessageW(v->hwnd_, BM_CLICK, 0, 0) ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  friend class win::ComObject<ViewAccessible, IAccessible>;  // deletes it
  ~ViewAccessible() = default;

  // The pointer is good for the current call only and must not be stored, since the window may
  // drop the view later. Null means that the handle has no window object or that no view in it has
  // this serial.
  ViewObject* View() const {
    WindowObject* window = WindowObject::FromHwnd(window_);
    return window ? FindBySerial(window->root(), serial_) : nullptr;
  }

  // Shared path of the string properties: check the pointer, clear it, find the view, check the
  // child id, then call |get|. |get| therefore receives a live view, and NameOf, ValueOf and
  // DefaultActionOf need no null check.
  template <typename F>
  HRESULT Text(const VARIANT& child, BSTR* out, F&& get) {
    if (!out) return E_POINTER;
    *out = nullptr;
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    if (!IsSelf(child)) return E_INVALIDARG;
    return ReturnText(get(v), out);
  }
  // The same path for role and state, which are returned as VT_I4. On an error after the pointer
  // check the variant is left as VT_EMPTY.
  template <typename F>
  HRESULT Number(const VARIANT& child, VARIANT* out, F&& get) {
    if (!out) return E_POINTER;
    ::VariantInit(out);
    ViewObject* v = View();
    if (!v) return CO_E_OBJNOTCONNECTED;
    if (!IsSelf(child)) return E_INVALIDARG;
    out->vt = VT_I4;
    out->lVal = get(v);
    return S_OK;
  }

  HWND window_;
  int serial_;
};

}  // namespace

LRESULT AnswerGetObject(ViewObject* view, WPARAM wparam, LPARAM object_id) {
  // The cast keeps the low 32 bits. OBJID_CLIENT is -4, and a 64-bit LPARAM may carry it as
  // 0x00000000FFFFFFFC, which would not compare equal uncast. Zero means no object is offered.
  if (static_cast<LONG>(object_id) != OBJID_CLIENT || !view || !view->window_->GetHwnd()) return 0;
  if (view->kind_ != ViewKind::kRoot && !IsAccessible(view)) return 0;
  // LresultFromObject takes its own reference, so the local one can go when the function returns.
  win::ComPtr<IAccessible> object = ViewAccessible::For(view);
  const LRESULT result = ::LresultFromObject(__uuidof(IAccessible), wparam, object.Get());
  return result < 0 ? 0 : result;  // a failure code: let the system answer
}

// The event names the control's handle, which a reader can then query for its object. A view
// without a control has no handle to name and raises nothing. |view| must not be null.
void NotifyFocus(ViewObject* view) {
  if (view->hwnd_) ::NotifyWinEvent(EVENT_OBJECT_FOCUS, view->hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

// Call it after the state has changed: a reader may respond by asking for the state, which StateOf
// reads afresh.
void NotifyStateChange(ViewObject* view) {
  if (view->hwnd_) ::NotifyWinEvent(EVENT_OBJECT_STATECHANGE, view->hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

// Likewise, the new position or text must be in place first, because ValueOf reads the current
// one.
void NotifyValueChange(ViewObject* view) {
  if (view->hwnd_) ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, view->hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

void NotifyWindowShown(WindowObject* window, HWND hwnd, bool shown) {
  if (window->is_tooltip()) {
    // A balloon is read out when it appears (its name is its text).
    ::NotifyWinEvent(shown ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, hwnd, OBJID_WINDOW, CHILDID_SELF);
    // Sent for the client object, whose name NameOf builds from the balloon's visible texts.
    // Hiding raises no alert.
    if (shown) ::NotifyWinEvent(EVENT_SYSTEM_ALERT, hwnd, OBJID_CLIENT, CHILDID_SELF);
    // Keeps balloons out of the dialog events below, which go out as a pair: start when shown, end
    // when hidden.
    return;
  }
  ::NotifyWinEvent(shown ? EVENT_SYSTEM_DIALOGSTART : EVENT_SYSTEM_DIALOGEND, hwnd, OBJID_WINDOW, CHILDID_SELF);
}

}  // namespace zem::skin
