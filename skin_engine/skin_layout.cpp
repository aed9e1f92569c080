/*
 * Turns a theme's XML layout file into the state of a window object and its tree of views.
 * LoadLayout reads the attributes of the window element, then BuildChildren walks the elements
 * below it depth first, with KindOf mapping each tag to a kind and ReadViewAttributes filling the
 * view. Captions pass through Engine::ResolveText while loading, so the string table has to be
 * loaded before the layout for numbered captions to get their text. No window handle is created
 * here.
 */
#include "skin_engine/skin_window_internal.h"

#include <pugixml.hpp>

#include <memory>
#include <string>

#include "base/utf.h"

namespace zem::skin {
namespace {

std::wstring Wide(const char* text) {
  // pugixml is built for UTF-8 (char).
  return Utf8ToWide(text ? text : "");
}

// An unknown tag is reported through ok, because kPanel is also a genuine result and cannot signal
// failure by itself.
ViewKind KindOf(const std::string& tag, bool* ok) {
  *ok = true;
  if (tag == "panel") return ViewKind::kPanel;
  if (tag == "text") return ViewKind::kText;
  if (tag == "button") return ViewKind::kButton;
  if (tag == "link") return ViewKind::kLink;
  if (tag == "check") return ViewKind::kCheck;
  if (tag == "edit") return ViewKind::kEdit;
  if (tag == "richedit") return ViewKind::kRichEdit;
  if (tag == "progress") return ViewKind::kProgress;
  if (tag == "image") return ViewKind::kImage;
  if (tag == "line") return ViewKind::kLine;
  *ok = false;
  return ViewKind::kPanel;
}

void ReadViewAttributes(ViewObject* view, const pugi::xml_node& node) {
  view->id_ = node.attribute("id").as_int(0);
  view->x_ = node.attribute("x").as_int(0);
  view->y_ = node.attribute("y").as_int(0);
  view->w_ = node.attribute("w").as_int(0);
  view->h_ = node.attribute("h").as_int(0);
  // Attributes guarded by a presence test keep the view's initial value when absent, so right="0"
  // (pinned at zero) stays distinct from no right at all.
  if (node.attribute("right")) view->right_ = node.attribute("right").as_int();
  if (node.attribute("bottom")) view->bottom_ = node.attribute("bottom").as_int();
  view->text_ = Engine::Get().ResolveText(Wide(node.attribute("text").value()));
  if (node.attribute("font")) view->font_ = Wide(node.attribute("font").value());
  view->color_ = Wide(node.attribute("color").value());
  view->fill_ = Wide(node.attribute("fill").value());
  view->border_ = Wide(node.attribute("border").value());
  view->style_ = Wide(node.attribute("style").value());
  view->action_ = Wide(node.attribute("action").value());
  view->bind_ = Wide(node.attribute("bind").value());
  view->label_ = Engine::Get().ResolveText(Wide(node.attribute("label").value()));
  view->align_ = Wide(node.attribute("align").value());
  view->valign_ = Wide(node.attribute("valign").value());
  if (node.attribute("ellipsis")) view->ellipsis_ = Wide(node.attribute("ellipsis").value());
  view->image_ = Wide(node.attribute("file").value());
  view->radius_ = node.attribute("radius").as_int(0);
  view->wrap_ = node.attribute("wrap").as_bool(false);
  view->readonly_ = node.attribute("readonly").as_bool(false);
  view->hidden_ = node.attribute("hidden").as_bool(false);
  view->focus_ = node.attribute("focus").as_bool(false);
  view->position_ = node.attribute("position").as_int(0);
  if (node.attribute("checked").as_bool(false)) view->state_ |= kSkinStateTicked;
  if (node.attribute("disabled").as_bool(false)) view->state_ |= kSkinStateDisabled;
}

// One unknown tag at any depth makes the whole load fail. A view joins its parent only after its
// own subtree is complete; on failure the unique_ptr frees the unfinished view, while finished
// siblings remain attached.
bool BuildChildren(WindowObject* window, ViewObject* parent, const pugi::xml_node& node) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    bool ok;
    ViewKind kind = KindOf(child.name(), &ok);
    if (!ok) return false;
    auto view = std::make_unique<ViewObject>(window, parent, kind);
    ReadViewAttributes(view.get(), child);
    if (!BuildChildren(window, view.get(), child)) return false;
    parent->children_.push_back(std::move(view));
  }
  return true;
}

}  // namespace

bool WindowObject::LoadLayout(const std::wstring& name) {
  Theme& theme = Engine::Get().theme();
  if (theme.folder().empty() || name.empty()) return false;
  pugi::xml_document doc;
  std::wstring path = theme.folder() + L"\\" + name + L".xml";
  if (!doc.load_file(path.c_str())) return false;
  pugi::xml_node window = doc.child("window");
  if (!window) return false;
  // Members are written only from here on, so a file that is missing, malformed or without a
  // window element leaves the object as it was.
  layout_name_ = name;
  width_ = window.attribute("width").as_int(480);
  height_ = window.attribute("height").as_int(320);
  drag_ = window.attribute("drag").as_int(0);
  tooltip_ = std::string(window.attribute("role").value()) == "tooltip";
  title_ = Engine::Get().ResolveText(Wide(window.attribute("title").value()));
  root_.fill_ = Wide(window.attribute("fill").value());
  if (window.attribute("style")) layout_style_ = window.attribute("style").as_uint(layout_style_);
  if (window.attribute("exstyle")) layout_ex_style_ = window.attribute("exstyle").as_uint(0);
  if (!BuildChildren(this, &root_, window)) return false;
  // Views bound to the title take the window's resolved title, replacing their own text attribute.
  // This has to follow BuildChildren, since the views do not exist before it.
  ForEachView(&root_, [this](ViewObject* v) {
    if (v->bind_ == L"title") v->text_ = title_;
  });
  return true;
}

}  // namespace zem::skin
