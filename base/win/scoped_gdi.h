// Owners for device contexts, object selections and painting.
//
// ScopedMemoryDc owns a DC from CreateCompatibleDC (DeleteDC); ScopedGetDc
// owns a DC from GetDC (ReleaseDC); ScopedSelectObject selects an object
// into a DC and puts the previous one back; ScopedPaint brackets
// BeginPaint/EndPaint. GDI objects themselves (pens, brushes, bitmaps,
// regions, fonts) are owned by ScopedGdiObject (scoped_resource.h); an
// object must outlive its selection.
#pragma once

#include <windows.h>

#include "base/win/scoped_resource.h"

namespace zem::win {

struct MemoryDcTraits {
  using Type = HDC;
  static Type Empty() { return nullptr; }
  static void Close(Type dc) { ::DeleteDC(dc); }
};
using ScopedMemoryDc = ScopedResource<MemoryDcTraits>;

class ScopedGetDc {
 public:
  // |hwnd| null: the screen.
  explicit ScopedGetDc(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
  ~ScopedGetDc() {
    if (dc_) ::ReleaseDC(hwnd_, dc_);
  }
  ScopedGetDc(const ScopedGetDc&) = delete;
  ScopedGetDc& operator=(const ScopedGetDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

class ScopedSelectObject {
 public:
  ScopedSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? ::SelectObject(dc, object) : nullptr) {}
  ~ScopedSelectObject() {
    if (old_) ::SelectObject(dc_, old_);
  }
  ScopedSelectObject(const ScopedSelectObject&) = delete;
  ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

class ScopedPaint {
 public:
  explicit ScopedPaint(HWND hwnd) : hwnd_(hwnd) { dc_ = ::BeginPaint(hwnd, &ps_); }
  ~ScopedPaint() { ::EndPaint(hwnd_, &ps_); }
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_;
  HDC dc_;
};

}  // namespace zem::win
