// Move-only owners for what COM and OLE Automation hand out.
//
// ScopedBstr owns a BSTR (freed with SysFreeString), ScopedCoMem<T> a T*
// from the COM task allocator (freed with CoTaskMemFree: known-folder
// paths, item ID lists, strings a COM call returns), both in the style of
// the handle owners of scoped_resource.h, with null as the empty value.
// ScopedVariant owns a VARIANT and clears it (VariantClear) when it goes
// out of scope or is reset; its empty value is VT_EMPTY.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>

#include "base/win/scoped_resource.h"

namespace zem::win {

struct BstrTraits {  // SysAllocString*, and BSTR out-parameters
  using Type = BSTR;
  static Type Empty() { return nullptr; }
  static void Close(Type text) { ::SysFreeString(text); }
};

template <typename T>
struct CoMemTraits {  // CoTaskMemAlloc, and memory a COM call hands over
  using Type = T*;
  static Type Empty() { return nullptr; }
  static void Close(Type memory) { ::CoTaskMemFree(memory); }
};

using ScopedBstr = ScopedResource<BstrTraits>;
template <typename T>
using ScopedCoMem = ScopedResource<CoMemTraits<T>>;

// The text of a BSTR, which may be null (an empty text) and may hold nulls.
inline std::wstring BstrText(BSTR text) { return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring(); }

class ScopedVariant {
 public:
  ScopedVariant() { ::VariantInit(&value_); }
  // A VT_I4.
  explicit ScopedVariant(LONG number) : ScopedVariant() {
    value_.vt = VT_I4;
    value_.lVal = number;
  }
  // A VT_BSTR with a copy of |text|.
  explicit ScopedVariant(const std::wstring& text) : ScopedVariant() {
    value_.vt = VT_BSTR;
    value_.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  ~ScopedVariant() { Reset(); }

  ScopedVariant(ScopedVariant&& other) noexcept : value_(other.value_) { ::VariantInit(&other.value_); }
  ScopedVariant& operator=(ScopedVariant&& other) noexcept {
    if (this != &other) {
      Reset();
      value_ = other.value_;
      ::VariantInit(&other.value_);
    }
    return *this;
  }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;

  const VARIANT& Get() const { return value_; }
  // Lends the VARIANT to an API that takes an input VARIANT by pointer.
  VARIANT* Lend() { return &value_; }

  // Clears what is owned (releasing a BSTR, interface or array in it).
  void Reset() { ::VariantClear(&value_); }

  // For APIs that fill a VARIANT out-parameter; clears what was owned first.
  VARIANT* Receive() {
    Reset();
    return &value_;
  }

 private:
  VARIANT value_;
};

}  // namespace zem::win
