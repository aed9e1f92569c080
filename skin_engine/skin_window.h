// Window objects and their views (controls).
//
// A window object is made from a layout file when a page opens it, before
// its native window exists; the views keep the model (text, state, hidden
// flag, position) and the native child windows mirror it once Create has
// run. All native controls are direct children of the window; panels and
// pictures have no native window of their own and are painted by it.
//
// Layout file "<name>.xml" in the skin folder:
//
//   <window width="520" height="340" title="#635" drag="44" fill="window">
//     <panel id="5013" x="0" y="44" w="520" h="296" fill="surface"> ... </panel>
//     <text id="5034" x="24" y="20" w="472" h="20" text="#702" font="body"
//           color="muted" align="left" ellipsis="path" wrap="0"/>
//     <button id="5026" x=".." y=".." w=".." h=".." text="#664" style="primary"/>
//     <link .../>  <check ... checked="1"/>  <edit .../>  <richedit readonly="1"/>
//     <progress .../>  <image file="banner.bmp" .../>  <line .../>
//   </window>
//
// Coordinates are 96-DPI pixels relative to the containing view; a negative
// x (y) counts from the container's right (bottom) edge; "right" ("bottom")
// instead of w (h) stretches the view to that distance from the edge.
// Captions "#N" are string-table entries (Engine::ResolveText).
// Button styles: primary, secondary, ghost, close, minimize; action="close"
// or "minimize" makes a button act on the window itself; label="..." names
// a control that shows no caption (for screen readers); focus="1" marks the
// control that has the keyboard focus when the window opens, and, when it
// is a button, the window's default button (Enter presses it wherever the
// focus is). <window role="tooltip"> marks a balloon for screen readers.
#pragma once

#include <windows.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "skin_engine/skin_core.h"

namespace zem::skin {

enum class ViewKind { kRoot, kPanel, kText, kButton, kLink, kCheck, kEdit, kRichEdit, kProgress, kImage, kLine };

class WindowObject;

class ViewObject final : public ISkinView, public ISkinText, public ISkinProgress, public ISkinEdit {
 public:
  ViewObject(WindowObject* window, ViewObject* parent, ViewKind kind);
  ~ViewObject();

  // IUnknown: the view's count is its window's.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ISkinView
  ISkinView* STDMETHODCALLTYPE FindControl(int id, int deep) override;
  int STDMETHODCALLTYPE GetId() override { return id_; }
  HRESULT STDMETHODCALLTYPE GetRect(RECT* rect) override;
  DWORD STDMETHODCALLTYPE GetState() override;
  HRESULT STDMETHODCALLTYPE SetState(DWORD state) override;
  HRESULT STDMETHODCALLTYPE SetHidden(int hide) override;
  ISkinView* STDMETHODCALLTYPE GetContainer() override { return parent_; }
  HRESULT STDMETHODCALLTYPE AddListener(int kind, IViewListener* listener) override;
  HRESULT STDMETHODCALLTYPE Relayout(int, int, int) override;
  HRESULT STDMETHODCALLTYPE Measure(int wrap_width, SIZE* extent) override;
  HRESULT STDMETHODCALLTYPE Redraw(int now, int reserved) override;
  HRESULT STDMETHODCALLTYPE ClientToScreen(POINT* point) override;

  // ISkinText / ISkinEdit
  HRESULT STDMETHODCALLTYPE GetText(BSTR* text) override;
  HRESULT STDMETHODCALLTYPE SetText(SkinTextValue* value) override;
  HRESULT STDMETHODCALLTYPE SetCharFormat(const SkinCharFormat* format) override;
  HRESULT STDMETHODCALLTYPE Clear() override;
  HRESULT STDMETHODCALLTYPE Insert(int position, const wchar_t* text, const SkinCharFormat* format) override;

  // ISkinProgress
  HRESULT STDMETHODCALLTYPE SetPosition(int position) override;
  int STDMETHODCALLTYPE GetPosition() override { return position_; }

  // Engine side.
  void SetTextValue(const std::wstring& text);
  const std::wstring& text() const { return text_; }
  bool EffectivelyVisible() const;
  COLORREF Background() const;  // the colour behind this view
  HFONT Font() const;

  WindowObject* window_;
  ViewObject* parent_;
  ViewKind kind_;
  const int serial_;  // unique in the process: how accessible objects find the view again
  int id_ = 0;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  int right_ = INT_MIN, bottom_ = INT_MIN;
  std::wstring text_;
  std::wstring font_ = L"body";
  std::wstring color_;
  std::wstring fill_;
  std::wstring border_;
  std::wstring style_;
  std::wstring action_;
  std::wstring bind_;
  std::wstring label_;  // accessible name of a control without a caption
  std::wstring align_;
  std::wstring valign_;
  std::wstring ellipsis_ = L"end";
  std::wstring image_;
  int radius_ = 0;
  bool wrap_ = false;
  bool readonly_ = false;
  DWORD state_ = 0;
  bool hidden_ = false;
  bool focus_ = false;  // the control that takes the focus when the window opens
  int position_ = 0;
  RECT rect_ = {};  // pixels, window client coordinates
  HWND hwnd_ = nullptr;
  std::vector<std::unique_ptr<ViewObject>> children_;
  std::vector<ComPtr<IViewListener>> listeners_;
};

class WindowObject final : public ComObject<WindowObject, ISkinWindow, ISkinViewHost> {
 public:
  WindowObject();
  ~WindowObject();

  // Reads the layout |name| of the selected skin. False when it is missing
  // or malformed.
  bool LoadLayout(const std::wstring& name);
  // Takes over the page's reference and attaches it.
  HRESULT AttachPage(IViewDecorate* page);
  // Destroys the native window and drops the page (engine shutdown).
  void Shutdown();

  // Besides ISkinWindow and ISkinViewHost: ISkinView, the root view.
  HRESULT QueryOther(REFIID iid, void** out);

  // ISkinWindow
  bool STDMETHODCALLTYPE Create(DWORD ex_style, DWORD style, int, int) override;
  HRESULT STDMETHODCALLTYPE Show(int update, int show_command) override;
  HWND STDMETHODCALLTYPE GetHwnd() override { return hwnd_; }
  int STDMETHODCALLTYPE ShowModal(HWND owner, int reserved) override;
  HRESULT STDMETHODCALLTYPE EndModal(int code, int reserved) override;
  HRESULT STDMETHODCALLTYPE Redecorate() override;
  HRESULT STDMETHODCALLTYPE SetTitle(SkinTextValue* title) override;
  HRESULT STDMETHODCALLTYPE SetTemplate(IUnknown* template_object) override;
  HRESULT STDMETHODCALLTYPE Move(int x, int y, int width, int height, int reserved) override;

  // ISkinViewHost
  IUnknown* STDMETHODCALLTYPE GetPage() override { return page_.Get(); }

  ViewObject* root() { return &root_; }
  static WindowObject* FromHwnd(HWND hwnd);
  const std::wstring& title() const { return title_; }
  bool is_tooltip() const { return tooltip_; }
  // The button marked focus="1", pressed by Enter; null when there is none.
  ViewObject* DefaultButton();

  // Engine side.
  // Computes every view's rectangle and moves the native controls;
  // |repaint_all| repaints the whole window.
  void Layout(bool repaint_all = true);
  void ApplyVisibility(ViewObject* view);
  void KeepFocusShown();
  void InvalidateView(ViewObject* view, bool now);
  // Sends |code| to the listeners of |view|; returns every listener's result.
  std::vector<HRESULT> Dispatch(ViewObject* view, int code, void* param);
  bool PreTranslate(MSG* msg);
  const TemplateObject* template_object() const { return template_; }
  int content_offset_y() const;  // pointer band above the content (templates)
  // Paints what lies behind the control |control| (window background,
  // panels, pictures) into |dc|, whose origin is the control's top-left.
  void PaintBackdrop(HDC dc, HWND control, const RECT& fallback);

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls(ViewObject* view);
  void LayoutView(ViewObject* view, const RECT& area);
  void MoveControl(HWND control, const RECT& rect);
  void Paint(HDC dc);
  void PrintAll(HDC dc);
  void PaintDecor(HDC dc, ViewObject* view);
  void OnCommand(HWND control, int code);
  void RequestClose();
  void CloseNow();
  void ApplyTemplateRegion();
  void OnDestroyed();

  ViewObject root_;
  std::wstring layout_name_;
  std::wstring title_;
  int width_ = 480, height_ = 320;
  int drag_ = 0;
  bool tooltip_ = false;
  // COM on the UI thread while the window exists: screen readers in other
  // processes reach the accessible objects through it.
  std::unique_ptr<zem::win::ScopedComInit> com_;
  DWORD layout_style_ = kSkinPageWindowStyle;
  DWORD layout_ex_style_ = 0;
  HWND hwnd_ = nullptr;
  bool created_once_ = false;
  HWND last_focus_ = nullptr;  // focused control when the window was last deactivated
  bool in_hook_user_ = false;
  ComPtr<IViewDecorate> page_;
  ComPtr<ISkinTemplate> template_ref_;
  const TemplateObject* template_ = nullptr;
  // Modal state.
  bool modal_ = false;
  bool modal_done_ = false;
  int modal_code_ = kSkinModalClosed;
};

// Control painting (skin_paint.cpp). |state| holds ODS_* bits.
void PaintControl(HDC dc, ViewObject* view, const RECT& rect, UINT state);
void PaintDecoration(HDC dc, ViewObject* view);
void PaintTemplateFrame(HDC dc, const RECT& client, const TemplateObject* object);
HRGN TemplateRegion(const RECT& client, const TemplateObject* object);
void FillRound(HDC dc, const RECT& rect, int radius, COLORREF fill, COLORREF border, bool has_border);

}  // namespace zem::skin
