// Inside skin_core.dll: the engine objects behind skin_api/skin_interfaces.h.
//
// Everything here runs on the user-interface thread, except the string
// table's GetString (guarded by its own lock).
//
// Skin folder contents (SelectSkin):
//   skin.xml           fonts, colours and templates (see skin_theme.cpp)
//   <Layout>.xml       one window layout each (format: skin_window.h; read
//                      by skin_layout.cpp)
//   *.bmp              pictures named by layouts and templates
//   string_cn.res      string table (see config/string_table_file.h)
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/win/com_object.h"
#include "base/win/com_ptr.h"
#include "base/win/critical_section.h"
#include "base/win/scoped_resource.h"
#include "skin_api/skin_interfaces.h"
#include "skin_engine/geometry.h"

namespace zem::skin {

using namespace zem::ui;
using zem::win::ComObject;
using zem::win::ComPtr;
using zem::win::ComStaticObject;

HINSTANCE ModuleInstance();

// ---------------------------------------------------------------------------
// Theme: fonts, colours, templates of the selected skin.

enum class FontRole { kBody, kSmall, kButton, kTitle, kHeading, kHero, kCount };

struct TemplateImage {
  std::wstring file;
  std::wstring corner;  // "lt", "lb", "rt", "rb"
};

struct TemplateDef {
  int id = 0;
  std::wstring name;
  COLORREF fill = RGB(255, 255, 255);
  COLORREF border = RGB(200, 200, 200);
  int radius = 6;       // corner radius (96-DPI pixels)
  int pointer = 12;     // height of the pointer band (96-DPI pixels)
  int pointer_inset = 20;  // pointer tip distance from the side edge
  std::vector<TemplateImage> images;
};

class Theme {
 public:
  Theme();
  ~Theme();
  Theme(const Theme&) = delete;
  Theme& operator=(const Theme&) = delete;

  // Reads |folder|\skin.xml; false when it is missing or malformed.
  bool Load(const std::wstring& folder);
  const std::wstring& folder() const { return folder_; }

  int dpi() const { return dpi_; }
  int Scale(int value) const { return ScaleToDpi(value, dpi_); }

  HFONT Font(FontRole role);
  HFONT UnderlinedFont(FontRole role);
  const std::wstring& face() const { return face_; }
  // A named colour ("accent", "text", ...) or "#RRGGBB"; |fallback| otherwise.
  COLORREF Color(const std::wstring& name, COLORREF fallback) const;
  const TemplateDef* FindTemplate(const std::wstring& name) const;
  const TemplateDef* TemplateById(int id) const;
  // A picture of the skin folder, loaded once; null when it cannot be read.
  HBITMAP Bitmap(const std::wstring& file);

 private:
  void ResetFonts();
  std::wstring folder_;
  int dpi_ = 96;
  std::wstring face_;
  int font_px_[static_cast<int>(FontRole::kCount)] = {};
  int font_weight_[static_cast<int>(FontRole::kCount)] = {};
  zem::win::ScopedGdiObject fonts_[static_cast<int>(FontRole::kCount)];
  zem::win::ScopedGdiObject underlined_[static_cast<int>(FontRole::kCount)];
  std::map<std::wstring, COLORREF> colors_;
  std::vector<TemplateDef> templates_;
  std::map<std::wstring, zem::win::ScopedGdiObject> bitmaps_;
};

// Parses "#RRGGBB"; false otherwise.
bool ParseColor(const std::wstring& text, COLORREF* color);

// ---------------------------------------------------------------------------
// The engine's global state (one per loaded library).

class StringTableImpl;

class Engine {
 public:
  static Engine& Get();

  Theme& theme() { return theme_; }
  StringTableImpl& strings();
  bool skin_selected() const { return !theme_.folder().empty(); }

  // View factory registrations.
  struct Factory {
    ViewFactoryCallback callback;
    int first;
    int last;
  };
  void AddFactory(const Factory& factory) { factories_.push_back(factory); }
  ViewFactoryCallback FactoryFor(int page_id) const;

  // Text of a caption attribute: "#123" is string 123, "##..." a literal
  // starting with '#', anything else literal.
  std::wstring ResolveText(const std::wstring& caption);

 private:
  Engine();
  Theme theme_;
  std::vector<Factory> factories_;
};

// The engine's objects count their references with ComObject
// (base/win/com_object.h): a new object comes with its creator's reference
// and deletes itself at 0; the root objects (ComStaticObject) live as long
// as the library.

class TextValueImpl final : public ComObject<TextValueImpl, SkinTextValue> {
 public:
  const wchar_t* STDMETHODCALLTYPE GetText() override { return text_.c_str(); }
  HRESULT STDMETHODCALLTYPE Set(const wchar_t* text, int kind) override;

 private:
  std::wstring text_;
};

// Reads a text out of any SkinTextValue (ours or a caller's own).
std::wstring TextOf(SkinTextValue* value);

// Answered only by TemplateObject, so that a window can read the template.
inline constexpr GUID kIidTemplateObject = {0x183DA879, 0x562B, 0x4B7C, {0x8B, 0x7C, 0xEA, 0x1B, 0x71, 0x4B, 0xDC, 0x61}};

class TemplateObject final : public ComObject<TemplateObject, ISkinTemplate, ISkinImage> {
 public:
  explicit TemplateObject(const TemplateDef& def) : def_(def) {}
  // kIidTemplateObject, answered with ISkinTemplate.
  HRESULT QueryOther(REFIID iid, void** out);
  int STDMETHODCALLTYPE GetTemplateId() override { return def_.id; }
  const wchar_t* STDMETHODCALLTYPE GetName() override { return def_.name.c_str(); }
  HRESULT STDMETHODCALLTYPE SetImage(const wchar_t* file_name, int mode) override;

  const TemplateDef& def() const { return def_; }
  // The selected image, or null.
  const TemplateImage* image() const { return image_ < 0 ? nullptr : &def_.images[image_]; }

 private:
  TemplateDef def_;
  int image_ = -1;
};

// ---------------------------------------------------------------------------
// Windows and views (skin_window.cpp).

class WindowObject;
class WindowManagerImpl;

// Creates a window manager (kind 8).
WindowManager* NewWindowManager();
// Creates the animator (kind 36).
SkinAnimation* NewAnimation();

// Installs / removes the keyboard pre-translation hook of the UI thread.
void AddHookUser();
void RemoveHookUser();
// Library unload: the window class goes with the library.
void UnregisterWindowClass();

}  // namespace zem::skin

namespace zem::skin {
// Reads a WindowSpec made by CreateObject(7); false for any other object.
bool ReadWindowSpec(WindowSpec* spec, std::wstring* layout, int* page_id);
}  // namespace zem::skin
