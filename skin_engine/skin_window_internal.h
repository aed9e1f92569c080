// Shared by the files that make up the window objects of skin_window.h:
//   skin_window.cpp          the window object: references, layout of the
//                            views (with geometry.h), painting, templates
//   skin_layout.cpp          layout XML -> view tree
//   skin_view.cpp            the COM view surface, rich-edit formatting
//   skin_controls.cpp        native control creation and visibility
//   skin_window_proc.cpp     the window class and procedure: non-client
//                            area, focus, commands, closing
//   skin_modal.cpp           the modal loop
//   skin_keyboard.cpp        the keyboard hook and dialog keys
//   skin_window_manager.cpp  the WindowManager
#pragma once

#include "skin_engine/skin_window.h"

#include "base/win/scoped_gdi.h"
#include "skin_engine/geometry.h"

namespace zem::skin {

using zem::win::ScopedGdiObject;
using zem::win::ScopedGetDc;
using zem::win::ScopedMemoryDc;
using zem::win::ScopedPaint;
using zem::win::ScopedSelectObject;

template <typename F>
void ForEachView(ViewObject* view, F&& f) {
  f(view);
  for (auto& child : view->children_) ForEachView(child.get(), f);
}

inline Rect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
inline RECT ToRECT(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace zem::skin
