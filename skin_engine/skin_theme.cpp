// skin.xml: the skin-wide look.
//
//   <skin>
//     <fonts faces="Microsoft YaHei UI;Microsoft YaHei;SimSun;WenQuanYi Micro Hei">
//       <font role="body" size="13" weight="400"/>   size: pixels at 96 DPI
//       ...                                          roles: body small button
//     </fonts>                                              title heading hero
//     <colors>
//       <color name="accent" value="#1E6FD9"/>
//     </colors>
//     <template name="tooltip" id="1" fill="#FFFFFF" border="#D0D7E2"
//               radius="6" pointer="10" inset="20">
//       <image file="tooltip_lt_bg.bmp" corner="lt"/>   lt lb rt rb
//     </template>
//   </skin>
//
// The first face of the list that the system has is used for all text;
// sizes scale with the screen's DPI.
#include <windows.h>

#include <pugixml.hpp>

#include "base/utf.h"
#include "base/win/scoped_gdi.h"
#include "skin_engine/skin_core.h"

namespace zem::skin {
namespace {

// Ties a role name as written in skin.xml to its FontRole and to the size and weight that hold
// until the file gives others.
struct RoleName {
  const wchar_t* name;
  FontRole role;
  int px;
  int weight;
};
// The constructor and Load both walk this table, so a role without a row gets no default from it
// and its font element in skin.xml is ignored.
constexpr RoleName kRoles[] = {
    {L"body", FontRole::kBody, 13, FW_NORMAL},     {L"small", FontRole::kSmall, 12, FW_NORMAL},
    {L"button", FontRole::kButton, 14, FW_NORMAL}, {L"title", FontRole::kTitle, 14, FW_BOLD},
    {L"heading", FontRole::kHeading, 18, FW_BOLD}, {L"hero", FontRole::kHero, 26, FW_BOLD},
};

// Runs once for each match found. One match is enough, so returning 0 ends the enumeration.
int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FaceExists(const std::wstring& face) {
  // A LOGFONTW face name holds 31 characters and a terminator, so a longer name would not fit the
  // copy below. An empty name must be refused too, because the enumeration would then match
  // whatever face comes first.
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, face.c_str());
  zem::win::ScopedGetDc dc(nullptr);
  bool found = false;
  ::EnumFontFamiliesExW(dc.Get(), &lf, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

std::wstring Wide(const pugi::char_t* text) {
  // pugixml is built for UTF-8 (char).
  return Utf8ToWide(text ? text : "");
}

}  // namespace

// Accepts exactly "#RRGGBB", in either letter case, and leaves *color untouched on failure, so the
// result must be tested. For "#1E6FD9" the digits 1 and E give 1 * 16 + 14 = 30; the full value
// splits into red 30, green 111 and blue 217.
bool ParseColor(const std::wstring& text, COLORREF* color) {
  if (text.size() != 7 || text[0] != L'#') return false;
  unsigned value = 0;
  for (size_t i = 1; i < 7; ++i) {
    wchar_t c = text[i];
    unsigned digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else return false;
    value = value * 16 + digit;
  }
  *color = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return true;
}

Theme::Theme() {
  for (const RoleName& r : kRoles) {
    font_px_[static_cast<int>(r.role)] = r.px;
    font_weight_[static_cast<int>(r.role)] = r.weight;
  }
  // Load adds to these entries or overwrites them by name, so the names listed here can be looked
  // up even when skin.xml leaves them out.
  colors_ = {
      {L"accent", RGB(0x1E, 0x6F, 0xD9)},   {L"accent_dark", RGB(0x15, 0x58, 0xB0)},
      {L"accent_light", RGB(0xE8, 0xF1, 0xFC)}, {L"text", RGB(0x1F, 0x29, 0x37)},
      {L"muted", RGB(0x6B, 0x72, 0x80)},    {L"window", RGB(0xFF, 0xFF, 0xFF)},
      {L"surface", RGB(0xF5, 0xF7, 0xFA)},  {L"border", RGB(0xD5, 0xDB, 0xE3)},
      {L"disabled", RGB(0xC4, 0xCD, 0xD8)}, {L"on_accent", RGB(0xFF, 0xFF, 0xFF)},
      {L"track", RGB(0xE4, 0xE9, 0xF0)},    {L"danger", RGB(0xD9, 0x3A, 0x3A)},
  };
}

Theme::~Theme() = default;

bool Theme::Load(const std::wstring& folder) {
  pugi::xml_document doc;
  std::wstring path = folder + L"\\skin.xml";
  // Both checks come before the first member is changed, so a file that is missing or malformed,
  // or has no skin element, leaves the current theme as it was.
  if (!doc.load_file(path.c_str())) return false;
  pugi::xml_node skin = doc.child("skin");
  if (!skin) return false;

  folder_ = folder;
  {
    zem::win::ScopedGetDc dc(nullptr);
    dpi_ = ::GetDeviceCaps(dc.Get(), LOGPIXELSY);
  }
  if (dpi_ <= 0) dpi_ = 96;

  pugi::xml_node fonts = skin.child("fonts");
  face_.clear();
  std::wstring faces = Wide(fonts.attribute("faces").value());
  size_t start = 0;
  // Takes the pieces between semicolons in order. For "A;B" the first pass tries "A" and sets
  // start to 2, the second tries "B" and sets it to 4, past the size of 3, which ends the loop. An
  // empty piece is turned down by FaceExists.
  while (start <= faces.size()) {
    size_t end = faces.find(L';', start);
    if (end == std::wstring::npos) end = faces.size();
    std::wstring face = faces.substr(start, end - start);
    if (FaceExists(face)) {
      face_ = face;
      break;
    }
    start = end + 1;
  }
  if (face_.empty()) face_ = L"Tahoma";
  for (pugi::xml_node font : fonts.children("font")) {
    std::wstring role = Wide(font.attribute("role").value());
    for (const RoleName& r : kRoles) {
      if (role == r.name) {
        int i = static_cast<int>(r.role);
        // A missing attribute keeps the value already held for the role.
        font_px_[i] = font.attribute("size").as_int(font_px_[i]);
        font_weight_[i] = font.attribute("weight").as_int(font_weight_[i]);
      }
    }
  }
  for (pugi::xml_node color : skin.child("colors").children("color")) {
    COLORREF value;
    // A malformed value is skipped, so an earlier colour of that name stays in force.
    if (ParseColor(Wide(color.attribute("value").value()), &value))
      colors_[Wide(color.attribute("name").value())] = value;
  }
  templates_.clear();
  // Templates are read after the colours because fill and border may be colour names, which Color
  // looks up in colors_.
  for (pugi::xml_node node : skin.children("template")) {
    TemplateDef def;
    def.name = Wide(node.attribute("name").value());
    // Without an id a template gets its place in the list, counted from 1. Ids are not checked for
    // duplicates; TemplateById returns the first match.
    def.id = node.attribute("id").as_int(static_cast<int>(templates_.size()) + 1);
    def.fill = Color(Wide(node.attribute("fill").value()), def.fill);
    def.border = Color(Wide(node.attribute("border").value()), def.border);
    def.radius = node.attribute("radius").as_int(def.radius);
    def.pointer = node.attribute("pointer").as_int(def.pointer);
    def.pointer_inset = node.attribute("inset").as_int(def.pointer_inset);
    for (pugi::xml_node image : node.children("image"))
      def.images.push_back({Wide(image.attribute("file").value()), Wide(image.attribute("corner").value())});
    templates_.push_back(def);
  }
  // Cached bitmaps came from the previous folder and cached fonts from the previous face, sizes
  // and DPI. Both caches fill again on demand, so handles fetched before a Load must be fetched
  // anew.
  bitmaps_.clear();
  ResetFonts();
  return true;
}

void Theme::ResetFonts() {
  for (auto& f : fonts_) f.Reset();
  for (auto& f : underlined_) f.Reset();
}

// The font is made on first use and stays owned by the theme, so callers must not delete it. The
// negative height asks GDI for character height rather than cell height: body text at 96 DPI
// passes -13.
HFONT Theme::Font(FontRole role) {
  int i = static_cast<int>(role);
  if (!fonts_[i]) {
    fonts_[i].Reset(::CreateFontW(-Scale(font_px_[i]), 0, 0, 0, font_weight_[i], FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, face_.c_str()));
  }
  return static_cast<HFONT>(fonts_[i].Get());
}

HFONT Theme::UnderlinedFont(FontRole role) {
  int i = static_cast<int>(role);
  if (!underlined_[i]) {
    underlined_[i].Reset(::CreateFontW(-Scale(font_px_[i]), 0, 0, 0, font_weight_[i], FALSE, TRUE, FALSE,
                                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                       CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, face_.c_str()));
  }
  return static_cast<HFONT>(underlined_[i].Get());
}

// Takes either "#RRGGBB" or a colour name, so skin files can use both in the same attribute. An
// unknown name or malformed value yields the fallback.
COLORREF Theme::Color(const std::wstring& name, COLORREF fallback) const {
  COLORREF parsed;
  if (ParseColor(name, &parsed)) return parsed;
  auto it = colors_.find(name);
  return it == colors_.end() ? fallback : it->second;
}

// The pointer leads into templates_ and is good only until the next Load, which clears the list.
const TemplateDef* Theme::FindTemplate(const std::wstring& name) const {
  for (const TemplateDef& def : templates_) {
    if (def.name == name) return &def;
  }
  return nullptr;
}

const TemplateDef* Theme::TemplateById(int id) const {
  for (const TemplateDef& def : templates_) {
    if (def.id == id) return &def;
  }
  return nullptr;
}

HBITMAP Theme::Bitmap(const std::wstring& file) {
  auto it = bitmaps_.find(file);
  // The test is for an entry, not for a handle: a file that fails to load is stored as null and
  // not tried again until Load empties the cache.
  if (it == bitmaps_.end()) {
    std::wstring path = folder_ + L"\\" + file;
    HANDLE image = ::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    it = bitmaps_.emplace(file, zem::win::ScopedGdiObject(static_cast<HGDIOBJ>(image))).first;
  }
  return static_cast<HBITMAP>(it->second.Get());
}

}  // namespace zem::skin
