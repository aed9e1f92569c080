// skinview: opens one layout of a skin through skin_core.dll with a stand-in
// page and writes the rendered window to a bitmap, or shows it.
//
//   skinview.exe SKIN_DIR LAYOUT_NAME [OUT.bmp] [options]
//
// SKIN_DIR is a skin folder (e.g. <setup module>\skin\default). The engine
// is loaded from the folder of skinview.exe, else from SKIN_DIR\..\..
// (the setup module's own layout). Without OUT.bmp the window is shown
// until it is closed. Options act on the layout's controls once the
// window is decorated, so that every view can be looked at:
//   --show ID / --hide ID        show or hide a view (panels: whole views)
//   --text ID=TEXT               set a control's text
//   --progress ID=N              set a progress bar (0-100)
//   --tick ID / --untick ID      tick or untick a check box
//   --disable ID                 disable a control
//   --insert ID=TEXT             append TEXT to an edit box (\n: line break)
//   --insert-string ID=N         append string-table entry N to an edit box
//   --tooltip CORNER             draw with the "tooltip" template and its
//                                corner picture (lt, lb, rt, rb), sized from
//                                controls 1002 and 1003 as the balloon is
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/win/com_object.h"
#include "base/win/com_ptr.h"
#include "base/win/scoped_gdi.h"
#include "base/win/scoped_resource.h"
#include "skin_api/skin_interfaces.h"

namespace {

using namespace zem::ui;
using zem::win::As;
using zem::win::ComObject;
using zem::win::ComPtr;

struct Action {
  std::wstring kind;
  int id = 0;
  std::wstring value;
};

std::vector<Action> g_actions;
std::wstring g_tooltip_corner;
SkinFactory* g_factory = nullptr;
SkinResource* g_resource = nullptr;
ISkinWindow* g_window = nullptr;

std::wstring Unescape(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
      out += L"\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

ComPtr<SkinTextValue> MakeText(const std::wstring& text) {
  ComPtr<IUnknown> object;
  if (FAILED(g_factory->CreateObject(kSkinObjectTextValue, object.Receive()))) object.Reset();
  ComPtr<SkinTextValue> value = object.As<SkinTextValue>();
  if (value) value->Set(text.c_str(), kSkinTextPlain);
  return value;
}

// The stand-in page: prints what it receives, applies the options when it
// is decorated, closes on Escape.
class StandInPage final : public ComObject<StandInPage, IViewListener, IViewDecorate> {
 public:

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int code, void* param) override {
    if (code == kSkinEventDecorate || code == kSkinEventRedecorate) Decorate();
    if (code == kSkinEventClick) {
      std::printf("click %d\n", control_id);
      std::fflush(stdout);
    }
    return code == kSkinEventCloseRequest ? E_NOTIMPL : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Attach(ISkinView* window) override {
    window_ = window;
    AddClickListeners(window);
    return window->AddListener(kSkinListenEvents, this);
  }
  BSTR STDMETHODCALLTYPE GetDecorateName() override { return ::SysAllocString(L""); }
  bool STDMETHODCALLTYPE PreTranslateKey(HWND, UINT, WPARAM key, LPARAM, DWORD, LONG, LONG) override {
    if (key != VK_ESCAPE) return false;
    if (auto w = As<ISkinWindow>(window_)) ::PostMessageW(w->GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  void STDMETHODCALLTYPE OnDetach() override {}

 private:
  void AddClickListeners(ISkinView* view) {
    // Every control with an ID of the layouts in this skin lies in 1..20000.
    for (int id = 1; id <= 20000; ++id) {
      if (ISkinView* control = view->FindControl(id, 1)) control->AddListener(kSkinListenEvents, this);
    }
  }

  void Decorate() {
    for (const Action& a : g_actions) {
      ISkinView* v = window_->FindControl(a.id, 1);
      if (!v) {
        std::fprintf(stderr, "skinview: no control %d\n", a.id);
        continue;
      }
      if (a.kind == L"show") v->SetHidden(0);
      else if (a.kind == L"hide") v->SetHidden(1);
      else if (a.kind == L"disable") v->SetState(v->GetState() | kSkinStateDisabled);
      else if (a.kind == L"tick") v->SetState(v->GetState() | kSkinStateTicked);
      else if (a.kind == L"untick") v->SetState(v->GetState() & ~kSkinStateTicked);
      else if (a.kind == L"text") {
        if (auto t = As<ISkinText>(v)) t->SetText(MakeText(Unescape(a.value)).Get());
      } else if (a.kind == L"progress") {
        if (auto p = As<ISkinProgress>(v)) p->SetPosition(_wtoi(a.value.c_str()));
      } else if (a.kind == L"insert" || a.kind == L"insert-string") {
        if (auto e = As<ISkinEdit>(v)) {
          std::wstring text = a.kind == L"insert" ? Unescape(a.value)
                                                  : g_resource->GetStringTable()->GetString(_wtoi(a.value.c_str()));
          SkinCharFormat format = {0xE000000F, 0, 0, L"Tahoma", 180};
          e->Insert(-1, text.c_str(), &format);
          e->Insert(0, L"", nullptr);
        }
      }
    }
  }

  ISkinView* window_ = nullptr;
};

bool STDMETHODCALLTYPE MakePage(int page_id, IViewDecorate** out) {
  *out = new StandInPage();
  return true;
}

// Sizes and places the window as the balloon does for a point in the
// middle of the screen, with the corner picture asked for.
void ApplyTooltip(ISkinWindow* window) {
  auto root = As<ISkinView>(window);
  ISkinView* title = root->FindControl(1002, 1);
  ISkinView* text = root->FindControl(1003, 1);
  if (!title || !text) return;
  RECT tr, xr;
  title->GetRect(&tr);
  text->GetRect(&xr);
  SIZE t3, t2;
  text->Measure(xr.right - xr.left, &t3);
  title->Measure(0, &t2);
  int w = (t3.cx > t2.cx + 36 ? t3.cx : t2.cx + 36) + 10;
  int h = (tr.bottom - tr.top) + t3.cy + 40;
  int id = 0;
  ComPtr<IUnknown> object;
  if (!g_resource->FindTemplate(L"tooltip", &id) || !g_factory->CreateFromTemplate(id, 0, object.Receive())) {
    std::fprintf(stderr, "skinview: no tooltip template\n");
    return;
  }
  std::wstring file = L"tooltip_" + g_tooltip_corner + L"_bg.bmp";
  if (auto image = object.As<ISkinImage>()) image->SetImage(file.c_str(), 1);
  window->SetTemplate(object.Get());
  window->Move(200, 200, w, h, 0);
}

bool WriteBitmap(HWND hwnd, const std::wstring& path) {
  RECT rc;
  ::GetWindowRect(hwnd, &rc);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  zem::win::ScopedGdiObject dib;
  {
    zem::win::ScopedGetDc screen(nullptr);
    dib.Reset(::CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  }
  if (!dib) return false;
  {
    zem::win::ScopedMemoryDc mem(::CreateCompatibleDC(nullptr));
    if (!mem) return false;
    zem::win::ScopedSelectObject select(mem.Get(), dib.Get());
    RECT all = {0, 0, w, h};
    ::FillRect(mem.Get(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    // The engine paints the window and every control into the bitmap.
    ::SendMessageW(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(mem.Get()),
                   PRF_CHILDREN | PRF_CLIENT | PRF_ERASEBKGND | PRF_NONCLIENT);
    ::GdiFlush();
  }

  BITMAPFILEHEADER fh = {};
  DWORD size = static_cast<DWORD>(w) * h * 4;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(bi.bmiHeader);
  fh.bfSize = fh.bfOffBits + size;
  zem::win::ScopedHandleOrInvalid file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  bool ok = ::WriteFile(file.Get(), &fh, sizeof(fh), &written, nullptr) &&
            ::WriteFile(file.Get(), &bi.bmiHeader, sizeof(bi.bmiHeader), &written, nullptr) &&
            ::WriteFile(file.Get(), bits, size, &written, nullptr) && written == size;
  return ok;
}

void Pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

std::wstring Folder(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t buffer[MAX_PATH];
  DWORD n = ::GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr);
  return n && n < MAX_PATH ? std::wstring(buffer, n) : path;
}

int Usage() {
  std::fprintf(stderr, "usage: skinview SKIN_DIR LAYOUT_NAME [OUT.bmp] [--show ID] [--hide ID] [--text ID=TEXT]\n"
                       "       [--progress ID=N] [--tick ID] [--untick ID] [--disable ID] [--insert ID=TEXT]\n"
                       "       [--insert-string ID=N] [--tooltip lt|lb|rt|rb]\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> positional;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg.rfind(L"--", 0) == 0) {
      if (i + 1 >= argc) return Usage();
      std::wstring value = argv[++i];
      if (arg == L"--tooltip") {
        g_tooltip_corner = value;
        continue;
      }
      Action a;
      a.kind = arg.substr(2);
      size_t eq = value.find(L'=');
      a.id = _wtoi(value.substr(0, eq).c_str());
      if (eq != std::wstring::npos) a.value = value.substr(eq + 1);
      g_actions.push_back(a);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() < 2 || positional.size() > 3) return Usage();
  std::wstring skin_dir = FullPath(positional[0]);
  std::wstring layout = positional[1];

  wchar_t exe[MAX_PATH];
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  zem::win::ScopedModule engine(
      ::LoadLibraryExW((Folder(exe) + L"\\skin_core.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!engine)
    engine.Reset(::LoadLibraryExW((skin_dir + L"\\..\\..\\skin_core.dll").c_str(), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!engine) {
    std::fprintf(stderr, "skinview: cannot load skin_core.dll\n");
    return 1;
  }
  auto get_factory = reinterpret_cast<GetGlobalSkinFactoryFn>(
      reinterpret_cast<void*>(::GetProcAddress(engine.Get(), kGetGlobalSkinFactoryExport)));
  auto get_resource = reinterpret_cast<GetGlobalResourceFn>(
      reinterpret_cast<void*>(::GetProcAddress(engine.Get(), kGetGlobalResourceExport)));
  if (!get_factory || !get_resource) return 1;
  g_factory = get_factory();
  g_resource = get_resource();
  int exit_code = 0;
  {
    if (FAILED(g_resource->SelectSkin(skin_dir.c_str()))) {
      std::fprintf(stderr, "skinview: no skin.xml in the skin folder\n");
      return 1;
    }
    g_resource->GetStringTable()->LoadFile(L"string_cn.res");
    g_factory->RegisterViewFactory(&MakePage, 1, 1, 0);

    ComPtr<IUnknown> manager_object, spec_object;
    g_factory->CreateObject(kSkinObjectWindowManager, manager_object.Receive());
    g_factory->CreateObject(kSkinObjectWindowSpec, spec_object.Receive());
    auto manager = manager_object.As<WindowManager>();
    auto spec = spec_object.As<WindowSpec>();
    spec->SetLayoutName(layout.c_str());
    spec->SetFlags(0);
    spec->SetPageId(1);
    // Ours to release (the manager keeps its own reference).
    auto window = ComPtr<ISkinWindow>::Attach(manager->OpenWindow(spec.Get(), kSkinOpenWithPage));
    g_window = window.Get();
    if (!g_window) {
      std::fprintf(stderr, "skinview: cannot open layout %ls\n", layout.c_str());
      return 1;
    }
    if (!g_window->Create(0, 0, 0, 0)) return 1;
    if (!g_tooltip_corner.empty()) ApplyTooltip(g_window);
    HWND hwnd = g_window->GetHwnd();
    if (positional.size() == 3) {
      g_window->Show(1, SW_SHOWNOACTIVATE);
      Pump();
      if (!WriteBitmap(hwnd, positional[2])) {
        std::fprintf(stderr, "skinview: cannot write %ls\n", positional[2].c_str());
        exit_code = 1;
      }
    } else {
      g_window->Show(1, SW_SHOW);
      MSG msg;
      while (::IsWindow(hwnd) && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
    g_window = nullptr;
    window.Reset();
    manager.Reset();
    manager_object.Reset();
  }
  return exit_code;
}
