// dyn_func: the named-call object (IDynamicFunction) that pages build,
// serialize and hand to one another's IInvoke.
//
// Text form: ui/named_call.h (the target travels in the form of this
// build's pointer size).
//
// Ownership: a reference-counted COM object (ComObject, starting at 0),
// destroyed when its count drops to 0. NewDynFunc hands out the first
// reference. Strings returned through
// BSTR out parameters are new and belong to the caller.
//
// Result target: the address of a caller's BSTR variable. SetResult writes a
// new BSTR there and does not free what the variable held before; the
// caller owns (and frees) what it finds there. A target read by Deserialize
// is an address in this process, written by Serialize of the caller's own
// call object; texts come only from the installer's own pages.
//
// Threads: one thread at a time (the count may be changed on any).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/win/com_object.h"
#include "base/win/com_ptr.h"
#include "skin_api/skin_interfaces.h"

namespace zem::ui {

// IUnknown: IUnknown and IDynamicFunction; anything else E_NOINTERFACE.
class dyn_func final : public zem::win::ComObject<dyn_func, IDynamicFunction> {
 public:
  dyn_func() : ComObject(0) {}

  // IDynamicFunction (slots 3-11).
  // E_INVALIDARG for a null |text|; E_FAIL when the call does not fit the
  // text form (a name above 255 code units, a text above 16,777,215) or the
  // string cannot be allocated.
  HRESULT STDMETHODCALLTYPE Serialize(BSTR* text) override;
  // Reads |text| up to its terminating NUL. On success: the name is
  // replaced, the target set when the text carries one, the arguments read
  // are appended; |consumed| (when not null) gets the code units read.
  // E_INVALIDARG for a null or malformed text, which changes nothing.
  HRESULT STDMETHODCALLTYPE Deserialize(const wchar_t* text, int* consumed) override;
  // E_INVALIDARG for a null |name|. |args| may be null (no arguments).
  HRESULT STDMETHODCALLTYPE Init(const wchar_t* name, const wchar_t* const* args,
                                 BSTR* result_target) override;
  HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
  // E_FAIL when |index| is out of range.
  HRESULT STDMETHODCALLTYPE GetArg(int index, BSTR* arg) override;
  // E_FAIL when there is no target.
  HRESULT STDMETHODCALLTYPE SetResult(const wchar_t* text) override;
  HRESULT STDMETHODCALLTYPE SetName(const wchar_t* name) override;  // null: empty name
  HRESULT STDMETHODCALLTYPE AddArg(const wchar_t* arg) override;    // null: empty text
  HRESULT STDMETHODCALLTYPE SetResultTarget(BSTR* result_target) override;

  // Direct reads for the installer's own code.
  const std::wstring& name() const { return name_; }
  const std::vector<std::wstring>& args() const { return args_; }
  // Argument |index|, or an empty text when there is none.
  std::wstring ArgOrEmpty(size_t index) const;
  BSTR* result_target() const { return result_target_; }

 private:
  friend class zem::win::ComObject<dyn_func, IDynamicFunction>;  // deletes it
  ~dyn_func() = default;

  BSTR* result_target_ = nullptr;
  std::wstring name_;
  std::vector<std::wstring> args_;
};

// A new, empty call object with one reference (the caller's).
zem::win::ComPtr<dyn_func> NewDynFunc();

}  // namespace zem::ui
