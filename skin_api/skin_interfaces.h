// The binary contract between the installer and the skin engine
// skin_core.dll, and the page-side interfaces the engine calls back.
//
// Windows only (COM types). Every interface is a COM-style abstract struct
// deriving IUnknown: table slots 0-2 are QueryInterface, AddRef, Release and
// every operation sits at the slot number written next to it. Gaps are filled
// with reserved entries that have a default body (E_NOTIMPL); implementations
// never need to override them and callers never call them.
// All methods use STDMETHODCALLTYPE.
//
// Ownership
//   - "borrowed" results carry no reference: the caller must not Release
//     them. A borrowed pointer stays valid as long as the object that handed
//     it out (see each method); AddRef it to keep it longer.
//   - "new reference" results (out parameters of CreateObject,
//     CreateFromTemplate, QueryInterface, the view factory callback) belong
//     to the caller, who releases them.
//   - Objects passed in as arguments are AddRef'ed by the engine when it
//     keeps them (AddListener keeps its listener until the window is
//     destroyed; SetTitle/SetText copy the text value and keep nothing).
//   - BSTR out parameters are new strings that the caller frees with
//     SysFreeString.
//
// Threads
//   The engine and every page run on one user-interface thread: all calls
//   below are made on it, except SkinStringTable::GetString, which any thread
//   may call while the engine is loaded (the table is guarded; the texts it
//   returns stay valid and unchanged until the library is unloaded, also
//   across a later LoadFile).
//
// Lifetimes
//   The root objects returned by the exports live until the library is
//   unloaded. WindowManager::OpenWindow returns a new reference: every
//   caller owns what it gets and releases it when done (before the engine is
//   unloaded); the WindowManager keeps a reference of its own, so a window
//   object lives at least as long as the WindowManager that made it (even
//   after its native window was destroyed, when its operations do nothing),
//   and a page may keep the borrowed ISkinView of its window for its whole
//   life. The window holds one
//   reference on its page (the one handed out by the view factory callback)
//   and releases it after event 16, when its native window is destroyed;
//   a window object whose native window is never created releases its page
//   when the WindowManager is released.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

#include <cstdint>

namespace zem::ui {

// ---------------------------------------------------------------------------
// Constants shared by both sides

// SkinFactory::CreateObject kinds.
enum SkinObjectKind : int {
  kSkinObjectWindowSpec = 7,     // WindowSpec
  kSkinObjectWindowManager = 8,  // WindowManager
  kSkinObjectTextValue = 21,     // SkinTextValue
  kSkinObjectAnimator = 36,      // SkinAnimation (also answers ISkinAnimator)
};

// IViewListener::OnEvent codes.
enum SkinEventCode : int {
  kSkinEventClick = 1,          // a control was clicked; control ID = the control
  kSkinEventDestroy = 16,       // the window is going away (WM_DESTROY)
  kSkinEventDecorate = 17,      // decorate: sent once, right after the window was created
  kSkinEventRedecorate = 18,    // decorate again: ISkinWindow::Redecorate
  kSkinEventWindowMessage = 25, // param: const SkinWindowMessage*
  kSkinEventCloseRequest = 51,  // param: BYTE* flag, starts at 1 (see below)
};

// ISkinView::AddListener kind: events of the view (clicks for a control;
// window events 16, 17, 18, 25, 51 for the window's root view).
inline constexpr int kSkinListenEvents = 2;

// ISkinView state bits (GetState/SetState).
inline constexpr DWORD kSkinStateDisabled = 0x01;
inline constexpr DWORD kSkinStateTicked = 0x20;  // check boxes

// SkinTextValue::Set kinds.
inline constexpr int kSkinTextStringId = 1;  // text is a decimal string-table ID
inline constexpr int kSkinTextPlain = 2;     // text is copied as it stands

// WindowManager::OpenWindow modes.
inline constexpr int kSkinOpenWithPage = 1;  // make the page through the view factory

// ISkinWindow::Create style used for pages: WS_POPUP | WS_CAPTION |
// WS_SYSMENU | WS_MINIMIZEBOX (the caption is drawn by the skin).
inline constexpr DWORD kSkinPageWindowStyle = 0x80CA0000;

// ShowModal result of a window closed without EndModal (Escape key,
// title-bar close, WM_CLOSE): IDCANCEL.
inline constexpr int kSkinModalClosed = 2;

// Record of event 25: the message that reached the page's window, before
// the engine's own handling of it. For WM_SETUP_MSG sent by another thread
// the sender waits until OnEvent returns.
struct SkinWindowMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Character format for ISkinEdit (80 bytes, little-endian). The mask and
// effect bits are those of the rich-edit CHARFORMAT (CFM_SIZE 0x80000000,
// CFM_COLOR 0x40000000, CFM_FACE 0x20000000, CFM_BOLD 1, CFM_ITALIC 2,
// CFM_UNDERLINE 4, CFM_STRIKEOUT 8; the effects use the same low bits).
struct SkinCharFormat {
  uint32_t mask;        // which fields below apply
  uint32_t effects;     // bold/italic/underline/strike-out bits
  uint32_t color;       // COLORREF
  wchar_t face[32];     // NUL-padded face name
  int32_t size;         // twips (1/20 point)
};
static_assert(sizeof(SkinCharFormat) == 80, "SkinCharFormat is an 80-byte record");

// ---------------------------------------------------------------------------
// Interface IDs

// Fixed by the installer.
inline constexpr GUID IID_ISkinWindow = {0xABAE7C47, 0x717A, 0x4DD2, {0x92, 0xB9, 0xA9, 0x81, 0x17, 0x74, 0x9D, 0x6F}};
inline constexpr GUID IID_ISkinViewHost = {0x3D5D12CC, 0x8C63, 0x4C2C, {0x98, 0xB9, 0xC2, 0x8E, 0x69, 0x13, 0x8B, 0xA8}};
inline constexpr GUID IID_ISkinText = {0x528E2506, 0xD984, 0x4CBF, {0x98, 0xA4, 0x9E, 0xD3, 0x27, 0xDC, 0x08, 0x63}};
inline constexpr GUID IID_ISkinProgress = {0x0CD439CE, 0x5E82, 0x4E3F, {0xB3, 0xC2, 0xE0, 0x31, 0x6B, 0x9F, 0xFB, 0x3F}};
inline constexpr GUID IID_ISkinEdit = {0xF52D8B0A, 0xE15F, 0x4BF1, {0x84, 0x48, 0x6E, 0x10, 0x40, 0xBC, 0xE0, 0x8C}};
inline constexpr GUID IID_ISkinAnimator = {0x9550DDC3, 0x0CFF, 0x4BE1, {0xAE, 0x6A, 0x97, 0xCF, 0xC0, 0xE5, 0xD2, 0x29}};
inline constexpr GUID IID_ISkinTemplate = {0x61D7A2C2, 0xF8B1, 0x44C1, {0x80, 0xCE, 0x82, 0x56, 0xFD, 0x44, 0xAC, 0xAA}};
inline constexpr GUID IID_ISkinImage = {0xA99D7FDA, 0xC136, 0x45D5, {0x98, 0x06, 0x64, 0xE9, 0x4A, 0xF5, 0x9D, 0x39}};
inline constexpr GUID IID_IViewListener = {0xDB4EBBA4, 0x0C2D, 0x4D22, {0x84, 0x5D, 0xC0, 0x00, 0x8B, 0xEE, 0xC4, 0x80}};
inline constexpr GUID IID_IViewDecorate = {0xB2ACB2AA, 0x328F, 0x4754, {0x9F, 0x70, 0x73, 0x02, 0x31, 0xFE, 0x9C, 0xE4}};
inline constexpr GUID IID_IInvoke = {0xD10076DB, 0x5C10, 0x4AF7, {0x88, 0xB0, 0xD7, 0xF8, 0x9E, 0x53, 0xE1, 0x0A}};
inline constexpr GUID IID_IDynamicFunction = {0xFC0FC808, 0xC48F, 0x4DDD, {0xBF, 0xD0, 0xD3, 0x2B, 0x72, 0x89, 0x38, 0xD2}};

// The engine's own.
inline constexpr GUID IID_ISkinView = {0x68927854, 0xE288, 0x42A0, {0x81, 0x48, 0xF4, 0x2A, 0x00, 0x58, 0x5C, 0x83}};
inline constexpr GUID IID_SkinFactory = {0xBF60C1DF, 0x5D56, 0x41A1, {0x93, 0x6C, 0x3B, 0x9A, 0x9F, 0x72, 0xE0, 0xF6}};
inline constexpr GUID IID_SkinResource = {0x9B5C13E9, 0xBA6A, 0x4464, {0xA4, 0x76, 0xE3, 0xB0, 0x1B, 0xA2, 0x81, 0x1D}};
inline constexpr GUID IID_SkinStringTable = {0xD6D1EAF4, 0xCC74, 0x4214, {0x95, 0x6A, 0x16, 0xF2, 0x34, 0x76, 0x8C, 0x2C}};
inline constexpr GUID IID_WindowSpec = {0xC3A9A50B, 0x9C0E, 0x41B9, {0x8E, 0xFA, 0x24, 0x8C, 0x82, 0xDC, 0x85, 0xEC}};
inline constexpr GUID IID_WindowManager = {0x2246F5AE, 0x906F, 0x45E8, {0xA2, 0xF1, 0xCF, 0x04, 0xD9, 0x96, 0x6B, 0xF4}};
inline constexpr GUID IID_SkinTextValue = {0x0182722B, 0x958B, 0x4116, {0xB9, 0x80, 0xFB, 0x18, 0xC7, 0x15, 0xBE, 0x6E}};
inline constexpr GUID IID_SkinAnimation = {0xC86882D7, 0x9A8F, 0x4B64, {0xAB, 0x3B, 0x52, 0xD6, 0xC4, 0x05, 0x45, 0xB6}};
inline constexpr GUID IID_IAnimatorEventListener = {0x5993805E, 0xDCAA, 0x4C3D, {0xB8, 0xDA, 0x7B, 0xCB, 0x91, 0x57, 0xBE, 0x4F}};

// Reserved table entry at slot N.
#define ZEM_SKIN_RESERVED(n) \
  virtual HRESULT STDMETHODCALLTYPE Reserved##n() { return E_NOTIMPL; }

struct IViewDecorate;
struct IViewListener;
struct ISkinView;
struct ISkinWindow;
struct ISkinAnimator;
struct IAnimatorEventListener;

// The installer's page factory, registered with SkinFactory::RegisterViewFactory.
// For a page ID it knows: makes the page, stores a new reference to its
// IViewDecorate in |out| (the engine's; released by the window) and returns
// true. Unknown IDs: returns false and leaves |out| null.
typedef bool(STDMETHODCALLTYPE* ViewFactoryCallback)(int page_id, IViewDecorate** out);

// Exports of skin_core.dll (undecorated names, no arguments). Both return
// borrowed root objects that live until the library is unloaded.
inline constexpr char kGetGlobalSkinFactoryExport[] = "get_global_skin_factory";
inline constexpr char kGetGlobalResourceExport[] = "get_global_resource";
struct SkinFactory;
struct SkinResource;
typedef SkinFactory*(__cdecl* GetGlobalSkinFactoryFn)();
typedef SkinResource*(__cdecl* GetGlobalResourceFn)();

// ---------------------------------------------------------------------------
// Engine objects

struct SkinFactory : IUnknown {
  // 3: a new object of |kind| (SkinObjectKind) as a new reference to its
  // primary interface (WindowSpec, WindowManager, SkinTextValue,
  // SkinAnimation). E_INVALIDARG for unknown kinds.
  virtual HRESULT STDMETHODCALLTYPE CreateObject(int kind, IUnknown** out) = 0;
  // 4: a new object made from the template |template_id| (FindTemplate);
  // |reserved| is 0. The object answers ISkinTemplate and ISkinImage.
  virtual bool STDMETHODCALLTYPE CreateFromTemplate(int template_id, int reserved, IUnknown** out) = 0;
  ZEM_SKIN_RESERVED(5)
  ZEM_SKIN_RESERVED(6)
  // 7: pages with IDs first_id..last_id (inclusive) are made by |callback|.
  // A later registration wins for overlapping IDs. |reserved| is 0.
  virtual HRESULT STDMETHODCALLTYPE RegisterViewFactory(ViewFactoryCallback callback, int first_id,
                                                        int last_id, int reserved) = 0;
};

struct SkinStringTable : IUnknown {
  // 3: entry |id| (from 1) of the loaded file; borrowed, valid until the
  // library is unloaded. Unknown IDs give an empty text (never null).
  // Any thread.
  virtual const wchar_t* STDMETHODCALLTYPE GetString(int id) = 0;
  // 4: loads |name| (relative to the selected skin folder, or absolute),
  // replacing the table. False when the file cannot be read or parsed; the
  // previous table then stays. UI thread.
  virtual bool STDMETHODCALLTYPE LoadFile(const wchar_t* name) = 0;
};

struct SkinResource : IUnknown {
  ZEM_SKIN_RESERVED(3)
  ZEM_SKIN_RESERVED(4)
  // 5: the string table; borrowed, lives as long as the library.
  virtual SkinStringTable* STDMETHODCALLTYPE GetStringTable() = 0;
  ZEM_SKIN_RESERVED(6)
  ZEM_SKIN_RESERVED(7)
  // 8: looks up a template of the selected skin by name ("tooltip").
  virtual bool STDMETHODCALLTYPE FindTemplate(const wchar_t* name, int* id) = 0;
  // 9: selects the skin folder: a name is taken under "<dll folder>\skin\",
  // an absolute path is used as it stands. Layouts, pictures and the string
  // table are read from there. E_FAIL when the folder has no "skin.xml".
  virtual HRESULT STDMETHODCALLTYPE SelectSkin(const wchar_t* name) = 0;
};

// What OpenWindow opens.
struct WindowSpec : IUnknown {
  ZEM_SKIN_RESERVED(3)
  // 4: the layout name (file "<name>.xml" in the skin folder).
  virtual HRESULT STDMETHODCALLTYPE SetLayoutName(const wchar_t* name) = 0;
  ZEM_SKIN_RESERVED(5)
  // 6: window flags; 0 (a top-level window). No other value is defined.
  virtual HRESULT STDMETHODCALLTYPE SetFlags(int flags) = 0;
  ZEM_SKIN_RESERVED(7)
  // 8: the page ID handed to the view factory callback (0: no page).
  virtual HRESULT STDMETHODCALLTYPE SetPageId(int page_id) = 0;
};

struct WindowManager : IUnknown {
  // 3: makes a window object for |spec|; with kSkinOpenWithPage and a page
  // ID, the page comes from the registered view factory and is attached
  // (IViewDecorate::Attach) before this returns. The native window is not
  // created yet (ISkinWindow::Create, or ShowModal). New reference: the
  // caller releases it (the manager holds its own; see Lifetimes above);
  // null when the layout cannot be loaded or no factory makes the page.
  virtual ISkinWindow* STDMETHODCALLTYPE OpenWindow(WindowSpec* spec, int mode) = 0;
};

// A text handed to ISkinText::SetText and ISkinWindow::SetTitle.
struct SkinTextValue : IUnknown {
  // 3: the text as set (borrowed, valid until the next Set or release).
  virtual const wchar_t* STDMETHODCALLTYPE GetText() = 0;
  // 4: sets the text; kind kSkinTextPlain (2) takes it as it stands,
  // kSkinTextStringId (1) takes the string-table entry whose ID it spells.
  virtual HRESULT STDMETHODCALLTYPE Set(const wchar_t* text, int kind) = 0;
};

// A window object. QueryInterface also gives ISkinViewHost and ISkinView
// (the root view: FindControl etc.).
struct ISkinWindow : IUnknown {
  // 3: creates the native window and its controls with the styles given
  // (0 for either takes the layout's own); |reserved1|, |reserved2| are 0.
  // Sends event 17 to the page. True when the window exists afterwards
  // (also when it already existed).
  virtual bool STDMETHODCALLTYPE Create(DWORD ex_style, DWORD style, int reserved1, int reserved2) = 0;
  ZEM_SKIN_RESERVED(4)
  ZEM_SKIN_RESERVED(5)
  // 6: ShowWindow(show_command); when |update| is non-zero the window is
  // also painted at once. Show(0, SW_HIDE) hides.
  virtual HRESULT STDMETHODCALLTYPE Show(int update, int show_command) = 0;
  // 7: the native window; null before Create and after destruction.
  virtual HWND STDMETHODCALLTYPE GetHwnd() = 0;
  // 8: runs the window modally over |owner| (disabled meanwhile), creating
  // it first when needed, until EndModal or until the window closes; then
  // destroys it. Returns the EndModal code, or kSkinModalClosed. |reserved|
  // is 0. Nested calls are allowed; a WM_QUIT ends the loop and is posted
  // again.
  virtual int STDMETHODCALLTYPE ShowModal(HWND owner, int reserved) = 0;
  // 9: ends the running ShowModal with |code|; |reserved| is 0. E_FAIL
  // when the window is not shown modally.
  virtual HRESULT STDMETHODCALLTYPE EndModal(int code, int reserved) = 0;
  // 10: sends event 18 to the page again (the engine never does so by itself).
  virtual HRESULT STDMETHODCALLTYPE Redecorate() = 0;
  ZEM_SKIN_RESERVED(11)
  ZEM_SKIN_RESERVED(12)
  ZEM_SKIN_RESERVED(13)
  ZEM_SKIN_RESERVED(14)
  ZEM_SKIN_RESERVED(15)
  ZEM_SKIN_RESERVED(16)
  ZEM_SKIN_RESERVED(17)
  ZEM_SKIN_RESERVED(18)
  ZEM_SKIN_RESERVED(19)
  ZEM_SKIN_RESERVED(20)
  // 21: the window title (caption bar and task bar); the value is copied.
  virtual HRESULT STDMETHODCALLTYPE SetTitle(SkinTextValue* title) = 0;
  ZEM_SKIN_RESERVED(22)
  // 23: draws the window with a template's look (FindTemplate /
  // CreateFromTemplate; e.g. the tooltip balloon and its corner image). The
  // window keeps a reference to the template object.
  virtual HRESULT STDMETHODCALLTYPE SetTemplate(IUnknown* template_object) = 0;
  ZEM_SKIN_RESERVED(24)
  ZEM_SKIN_RESERVED(25)
  ZEM_SKIN_RESERVED(26)
  ZEM_SKIN_RESERVED(27)
  ZEM_SKIN_RESERVED(28)
  ZEM_SKIN_RESERVED(29)
  ZEM_SKIN_RESERVED(30)
  ZEM_SKIN_RESERVED(31)
  ZEM_SKIN_RESERVED(32)
  ZEM_SKIN_RESERVED(33)
  // 34: moves and sizes the window (screen pixels); controls are laid out
  // again. |reserved| is 0.
  virtual HRESULT STDMETHODCALLTYPE Move(int x, int y, int width, int height, int reserved) = 0;
};

// Window object: the page made by the view factory.
struct ISkinViewHost : IUnknown {
#define ZEM_R(n) ZEM_SKIN_RESERVED(n)
  ZEM_R(3) ZEM_R(4) ZEM_R(5) ZEM_R(6) ZEM_R(7) ZEM_R(8) ZEM_R(9) ZEM_R(10)
  ZEM_R(11) ZEM_R(12) ZEM_R(13) ZEM_R(14) ZEM_R(15) ZEM_R(16) ZEM_R(17) ZEM_R(18)
  ZEM_R(19) ZEM_R(20) ZEM_R(21) ZEM_R(22) ZEM_R(23) ZEM_R(24) ZEM_R(25) ZEM_R(26)
  ZEM_R(27) ZEM_R(28) ZEM_R(29) ZEM_R(30) ZEM_R(31) ZEM_R(32) ZEM_R(33) ZEM_R(34)
  ZEM_R(35) ZEM_R(36) ZEM_R(37) ZEM_R(38) ZEM_R(39) ZEM_R(40) ZEM_R(41) ZEM_R(42)
  ZEM_R(43) ZEM_R(44) ZEM_R(45) ZEM_R(46) ZEM_R(47) ZEM_R(48)
  // 49: the page (its IViewDecorate, as the factory returned it); borrowed,
  // null when the window has no page. QueryInterface it for IInvoke.
  virtual IUnknown* STDMETHODCALLTYPE GetPage() = 0;
};

// A view: the window's root or one control. Controls answer the
// kind-specific interfaces too (text, button, check box, link:
// ISkinText; progress bar: ISkinProgress; edit boxes: ISkinEdit and
// ISkinText). Coordinates are pixels in the window's client area.
struct ISkinView : IUnknown {
  // 3: the view with |id| in this view's subtree (|deep| 1), or among its
  // direct children (|deep| 0); borrowed (lives as long as the window
  // object); null when there is none.
  virtual ISkinView* STDMETHODCALLTYPE FindControl(int id, int deep) = 0;
  // 4: the view's ID (the root's is 0).
  virtual int STDMETHODCALLTYPE GetId() = 0;
  ZEM_R(5) ZEM_R(6) ZEM_R(7) ZEM_R(8) ZEM_R(9) ZEM_R(10) ZEM_R(11)
  // 12: the view's rectangle in the window's client area.
  virtual HRESULT STDMETHODCALLTYPE GetRect(RECT* rect) = 0;
  ZEM_R(13) ZEM_R(14) ZEM_R(15) ZEM_R(16) ZEM_R(17)
  // 18/19: state bits (kSkinStateDisabled, kSkinStateTicked). Setting the
  // bits enables/disables and ticks/unticks the control; a click on a check
  // box toggles kSkinStateTicked before the click event is sent.
  virtual DWORD STDMETHODCALLTYPE GetState() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetState(DWORD state) = 0;
  // 20: 1 hides the view (with its children), 0 shows it.
  virtual HRESULT STDMETHODCALLTYPE SetHidden(int hide) = 0;
  ZEM_R(21) ZEM_R(22) ZEM_R(23) ZEM_R(24) ZEM_R(25) ZEM_R(26) ZEM_R(27)
  // 28: the view that contains this one (a panel or the root); borrowed;
  // null for the root.
  virtual ISkinView* STDMETHODCALLTYPE GetContainer() = 0;
  // 29: registers |listener| for events of |kind| (kSkinListenEvents);
  // clicks go to the listeners of the control clicked, window events to
  // those of the root. The view keeps a reference until the window is
  // destroyed; adding the same listener twice registers it once.
  virtual HRESULT STDMETHODCALLTYPE AddListener(int kind, IViewListener* listener) = 0;
  ZEM_R(30) ZEM_R(31) ZEM_R(32) ZEM_R(33) ZEM_R(34) ZEM_R(35)
  // 36: lays out this view's children again (after a text change);
  // arguments are 0.
  virtual HRESULT STDMETHODCALLTYPE Relayout(int reserved1, int reserved2, int reserved3) = 0;
  // 37: the extent of the view's text in its font: wrapped at |wrap_width|
  // pixels when it is above 0, else on one line.
  virtual HRESULT STDMETHODCALLTYPE Measure(int wrap_width, SIZE* extent) = 0;
  ZEM_R(38) ZEM_R(39) ZEM_R(40)
  // 41: repaints the view: |now| 0 invalidates, 1 also paints at once.
  // |reserved| is 0.
  virtual HRESULT STDMETHODCALLTYPE Redraw(int now, int reserved) = 0;
  ZEM_R(42) ZEM_R(43) ZEM_R(44) ZEM_R(45) ZEM_R(46) ZEM_R(47) ZEM_R(48) ZEM_R(49)
  // 50: turns a point of the window's client area into screen coordinates.
  virtual HRESULT STDMETHODCALLTYPE ClientToScreen(POINT* point) = 0;
};

struct ISkinText : IUnknown {
  // 3: the current text, a new BSTR.
  virtual HRESULT STDMETHODCALLTYPE GetText(BSTR* text) = 0;
  // 4: sets the text (copied from |value|).
  virtual HRESULT STDMETHODCALLTYPE SetText(SkinTextValue* value) = 0;
};

struct ISkinProgress : IUnknown {
  ZEM_R(3) ZEM_R(4) ZEM_R(5) ZEM_R(6)
  // 7: the position, 0-100 (clamped).
  virtual HRESULT STDMETHODCALLTYPE SetPosition(int position) = 0;
  // 8: the position.
  virtual int STDMETHODCALLTYPE GetPosition() = 0;
};

struct ISkinEdit : IUnknown {
  ZEM_R(3) ZEM_R(4)
  // 5: the default character format for the whole box.
  virtual HRESULT STDMETHODCALLTYPE SetCharFormat(const SkinCharFormat* format) = 0;
  ZEM_R(6)
  // 7: empties the box.
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  ZEM_R(8) ZEM_R(9)
  // 10: inserts |text| at character |position| (-1: the end) with |format|
  // (null: the format at that place) and leaves the caret after it.
  virtual HRESULT STDMETHODCALLTYPE Insert(int position, const wchar_t* text,
                                           const SkinCharFormat* format) = 0;
  ZEM_R(11) ZEM_R(12) ZEM_R(13) ZEM_R(14) ZEM_R(15) ZEM_R(16) ZEM_R(17) ZEM_R(18)
  ZEM_R(19) ZEM_R(20) ZEM_R(21) ZEM_R(22) ZEM_R(23) ZEM_R(24)
  // 25: the box's text, a new BSTR.
  virtual HRESULT STDMETHODCALLTYPE GetText(BSTR* text) = 0;
};

// Kind 36's primary interface: a frame clock.
struct SkinAnimation : IUnknown {
  ZEM_R(3)
  // 4: frames per second (the one-click page uses 20).
  virtual HRESULT STDMETHODCALLTYPE SetFrameRate(int frames_per_second) = 0;
};

struct ISkinAnimator : IUnknown {
  ZEM_R(3)
  // 4: the easing curve (0 linear ... 6 ease-in-out); the one-click page uses 6.
  virtual HRESULT STDMETHODCALLTYPE SetCurve(int curve) = 0;
  // 5: the listener told about steps and the end (kept with a reference).
  virtual HRESULT STDMETHODCALLTYPE SetListener(IAnimatorEventListener* listener) = 0;
  // 6/7: runs from 0 to 1000 over |duration_ms| on the UI thread / stops.
  virtual HRESULT STDMETHODCALLTYPE Start(int duration_ms) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
};

// An object made from a template (CreateFromTemplate).
struct ISkinTemplate : IUnknown {
  // 3: the template's ID (as FindTemplate gave it).
  virtual int STDMETHODCALLTYPE GetTemplateId() = 0;
  // 4: its name; borrowed.
  virtual const wchar_t* STDMETHODCALLTYPE GetName() = 0;
};

struct ISkinImage : IUnknown {
  ZEM_R(3) ZEM_R(4) ZEM_R(5) ZEM_R(6) ZEM_R(7) ZEM_R(8) ZEM_R(9) ZEM_R(10)
  // 11: selects the picture |file_name| (one the template declares, e.g.
  // "tooltip_lt_bg.bmp"); |mode| is 1. E_INVALIDARG for a file the template
  // does not declare.
  virtual HRESULT STDMETHODCALLTYPE SetImage(const wchar_t* file_name, int mode) = 0;
};

// ---------------------------------------------------------------------------
// Page-side interfaces (implemented by the installer's pages)

struct IViewListener : IUnknown {
  // 3: an event (SkinEventCode) for control |control_id| (0: the window).
  // Param per code: 25 const SkinWindowMessage*; 51 BYTE* flag; else null.
  // Results the engine acts on: for 51, S_OK keeps the window; any other
  // result closes it when the flag is (still) non-zero. The engine starts
  // the flag at 1. Other results are ignored.
  virtual HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) = 0;
};

struct IViewDecorate : IUnknown {
  // 3: the page's window object (its root view); borrowed. Called once by
  // OpenWindow, before the native window exists (controls can be found and
  // their state set already). The page registers itself with
  // AddListener(kSkinListenEvents, page) and returns that result.
  virtual HRESULT STDMETHODCALLTYPE Attach(ISkinView* window) = 0;
  // 4: a new BSTR (may be empty), freed by the engine. Unused by the engine.
  virtual BSTR STDMETHODCALLTYPE GetDecorateName() = 0;
  // 5: a key press (WM_KEYDOWN / WM_SYSKEYDOWN only) in the window or one
  // of its controls, when any message loop of the UI thread takes it from
  // the queue: the MSG fields. True when the page consumed it; the key
  // (e.g. VK_ESCAPE 27 as |wparam|) then goes nowhere else (the loop gets
  // WM_NULL). The engine itself consumes only Enter on a button (a click)
  // and Tab (focus moves), each when addressed to the focused control;
  // every other key reaches the loop unchanged.
  virtual bool STDMETHODCALLTYPE PreTranslateKey(HWND hwnd, UINT message, WPARAM wparam,
                                                 LPARAM lparam, DWORD time, LONG x, LONG y) = 0;
  // 6: the window was destroyed (after event 16); nothing is expected.
  virtual void STDMETHODCALLTYPE OnDetach() = 0;
};

struct IInvoke : IUnknown {
  // 3: a named call in its text form (IDynamicFunction::Serialize).
  virtual HRESULT STDMETHODCALLTYPE Invoke(BSTR text) = 0;
};

struct IAnimatorEventListener : IUnknown {
  // 3: one frame, |value| 0-1000 along the curve.
  virtual HRESULT STDMETHODCALLTYPE OnAnimationStep(ISkinAnimator* animator, int value) = 0;
  // 4: the animation ended or was stopped.
  virtual HRESULT STDMETHODCALLTYPE OnAnimationEnd(ISkinAnimator* animator) = 0;
};

// The named-call object (see ui/ for its text form).
struct IDynamicFunction : IUnknown {
  // 3: the text form, a new BSTR. E_FAIL when it cannot be allocated.
  virtual HRESULT STDMETHODCALLTYPE Serialize(BSTR* text) = 0;
  // 4: reads a text form; |consumed| (may be null) gets the code units read.
  virtual HRESULT STDMETHODCALLTYPE Deserialize(const wchar_t* text, int* consumed) = 0;
  // 5: name, null-terminated array of argument texts (may be null), target.
  virtual HRESULT STDMETHODCALLTYPE Init(const wchar_t* name, const wchar_t* const* args,
                                         BSTR* result_target) = 0;
  // 6/7: copies (new BSTRs).
  virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArg(int index, BSTR* arg) = 0;
  // 8: stores a new BSTR copy of |text| through the result target.
  virtual HRESULT STDMETHODCALLTYPE SetResult(const wchar_t* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetName(const wchar_t* name) = 0;         // 9
  virtual HRESULT STDMETHODCALLTYPE AddArg(const wchar_t* arg) = 0;           // 10
  virtual HRESULT STDMETHODCALLTYPE SetResultTarget(BSTR* result_target) = 0; // 11
};
#undef ZEM_R

}  // namespace zem::ui

// __uuidof() / IID_PPV_ARGS / ComPtr::As for the interfaces above.
__CRT_UUID_DECL(zem::ui::ISkinWindow, 0xABAE7C47, 0x717A, 0x4DD2, 0x92, 0xB9, 0xA9, 0x81, 0x17, 0x74, 0x9D, 0x6F)
__CRT_UUID_DECL(zem::ui::ISkinViewHost, 0x3D5D12CC, 0x8C63, 0x4C2C, 0x98, 0xB9, 0xC2, 0x8E, 0x69, 0x13, 0x8B, 0xA8)
__CRT_UUID_DECL(zem::ui::ISkinText, 0x528E2506, 0xD984, 0x4CBF, 0x98, 0xA4, 0x9E, 0xD3, 0x27, 0xDC, 0x08, 0x63)
__CRT_UUID_DECL(zem::ui::ISkinProgress, 0x0CD439CE, 0x5E82, 0x4E3F, 0xB3, 0xC2, 0xE0, 0x31, 0x6B, 0x9F, 0xFB, 0x3F)
__CRT_UUID_DECL(zem::ui::ISkinEdit, 0xF52D8B0A, 0xE15F, 0x4BF1, 0x84, 0x48, 0x6E, 0x10, 0x40, 0xBC, 0xE0, 0x8C)
__CRT_UUID_DECL(zem::ui::ISkinAnimator, 0x9550DDC3, 0x0CFF, 0x4BE1, 0xAE, 0x6A, 0x97, 0xCF, 0xC0, 0xE5, 0xD2, 0x29)
__CRT_UUID_DECL(zem::ui::ISkinTemplate, 0x61D7A2C2, 0xF8B1, 0x44C1, 0x80, 0xCE, 0x82, 0x56, 0xFD, 0x44, 0xAC, 0xAA)
__CRT_UUID_DECL(zem::ui::ISkinImage, 0xA99D7FDA, 0xC136, 0x45D5, 0x98, 0x06, 0x64, 0xE9, 0x4A, 0xF5, 0x9D, 0x39)
__CRT_UUID_DECL(zem::ui::IViewListener, 0xDB4EBBA4, 0x0C2D, 0x4D22, 0x84, 0x5D, 0xC0, 0x00, 0x8B, 0xEE, 0xC4, 0x80)
__CRT_UUID_DECL(zem::ui::IViewDecorate, 0xB2ACB2AA, 0x328F, 0x4754, 0x9F, 0x70, 0x73, 0x02, 0x31, 0xFE, 0x9C, 0xE4)
__CRT_UUID_DECL(zem::ui::IInvoke, 0xD10076DB, 0x5C10, 0x4AF7, 0x88, 0xB0, 0xD7, 0xF8, 0x9E, 0x53, 0xE1, 0x0A)
__CRT_UUID_DECL(zem::ui::IDynamicFunction, 0xFC0FC808, 0xC48F, 0x4DDD, 0xBF, 0xD0, 0xD3, 0x2B, 0x72, 0x89, 0x38, 0xD2)
__CRT_UUID_DECL(zem::ui::ISkinView, 0x68927854, 0xE288, 0x42A0, 0x81, 0x48, 0xF4, 0x2A, 0x00, 0x58, 0x5C, 0x83)
__CRT_UUID_DECL(zem::ui::SkinFactory, 0xBF60C1DF, 0x5D56, 0x41A1, 0x93, 0x6C, 0x3B, 0x9A, 0x9F, 0x72, 0xE0, 0xF6)
__CRT_UUID_DECL(zem::ui::SkinResource, 0x9B5C13E9, 0xBA6A, 0x4464, 0xA4, 0x76, 0xE3, 0xB0, 0x1B, 0xA2, 0x81, 0x1D)
__CRT_UUID_DECL(zem::ui::SkinStringTable, 0xD6D1EAF4, 0xCC74, 0x4214, 0x95, 0x6A, 0x16, 0xF2, 0x34, 0x76, 0x8C, 0x2C)
__CRT_UUID_DECL(zem::ui::WindowSpec, 0xC3A9A50B, 0x9C0E, 0x41B9, 0x8E, 0xFA, 0x24, 0x8C, 0x82, 0xDC, 0x85, 0xEC)
__CRT_UUID_DECL(zem::ui::WindowManager, 0x2246F5AE, 0x906F, 0x45E8, 0xA2, 0xF1, 0xCF, 0x04, 0xD9, 0x96, 0x6B, 0xF4)
__CRT_UUID_DECL(zem::ui::SkinTextValue, 0x0182722B, 0x958B, 0x4116, 0xB9, 0x80, 0xFB, 0x18, 0xC7, 0x15, 0xBE, 0x6E)
__CRT_UUID_DECL(zem::ui::SkinAnimation, 0xC86882D7, 0x9A8F, 0x4B64, 0xAB, 0x3B, 0x52, 0xD6, 0xC4, 0x05, 0x45, 0xB6)
__CRT_UUID_DECL(zem::ui::IAnimatorEventListener, 0x5993805E, 0xDCAA, 0x4C3D, 0xB8, 0xDA, 0x7B, 0xCB, 0x91, 0x57, 0xBE, 0x4F)

namespace zem::ui {
// ComPtr::As and ComObject find an interface's IID with __uuidof: each one
// is the IID constant above.
constexpr bool SameIid(const GUID& a, const GUID& b) {
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3;
}
static_assert(
    SameIid(__uuidof(ISkinWindow), IID_ISkinWindow) &&
    SameIid(__uuidof(ISkinViewHost), IID_ISkinViewHost) &&
    SameIid(__uuidof(ISkinText), IID_ISkinText) &&
    SameIid(__uuidof(ISkinProgress), IID_ISkinProgress) &&
    SameIid(__uuidof(ISkinEdit), IID_ISkinEdit) &&
    SameIid(__uuidof(ISkinAnimator), IID_ISkinAnimator) &&
    SameIid(__uuidof(ISkinTemplate), IID_ISkinTemplate) &&
    SameIid(__uuidof(ISkinImage), IID_ISkinImage) &&
    SameIid(__uuidof(IViewListener), IID_IViewListener) &&
    SameIid(__uuidof(IViewDecorate), IID_IViewDecorate) &&
    SameIid(__uuidof(IInvoke), IID_IInvoke) &&
    SameIid(__uuidof(IDynamicFunction), IID_IDynamicFunction) &&
    SameIid(__uuidof(ISkinView), IID_ISkinView) &&
    SameIid(__uuidof(SkinFactory), IID_SkinFactory) &&
    SameIid(__uuidof(SkinResource), IID_SkinResource) &&
    SameIid(__uuidof(SkinStringTable), IID_SkinStringTable) &&
    SameIid(__uuidof(WindowSpec), IID_WindowSpec) &&
    SameIid(__uuidof(WindowManager), IID_WindowManager) &&
    SameIid(__uuidof(SkinTextValue), IID_SkinTextValue) &&
    SameIid(__uuidof(SkinAnimation), IID_SkinAnimation) &&
    SameIid(__uuidof(IAnimatorEventListener), IID_IAnimatorEventListener),
    "__uuidof and the IID constants agree");
}  // namespace zem::ui
