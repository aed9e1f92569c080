/*
 * Holds one named call (name, arguments and the address for the answer) and moves it between pages
 * as text. The sender fills the object and calls Serialize; the receiver rebuilds it with
 * Deserialize, reads the arguments and calls SetResult, which writes through the carried address
 * straight into the sender's variable. That address is meaningful only inside the same process and
 * while the variable exists.
 */
#include "ui/win/dyn_func.h"

#include <cwchar>

#include "ui/named_call.h"

namespace zem::ui {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide strings are UTF-16 on Windows");

// Copies code unit by code unit, so surrogate pairs and embedded NULs pass unchanged.
std::u16string ToU16(const std::wstring& text) {
  return std::u16string(text.begin(), text.end());
}

std::wstring FromU16(const std::u16string& text) {
  return std::wstring(text.begin(), text.end());
}

// A new BSTR copy of |text|; null when it cannot be allocated.
BSTR NewBstr(const std::wstring& text) {
  return ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

HRESULT CopyOut(const std::wstring& text, BSTR* out) {
  if (!out) return E_INVALIDARG;
  *out = NewBstr(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT STDMETHODCALLTYPE dyn_func::Serialize(BSTR* text) {
  if (!text) return E_INVALIDARG;
  NamedCall call;
  call.name = ToU16(name_);
  call.has_target = result_target_ != nullptr;
  call.target = reinterpret_cast<uintptr_t>(result_target_);
  call.args.reserve(args_.size());
  for (const std::wstring& arg : args_) call.args.push_back(ToU16(arg));

  std::u16string form;
  if (SerializeNamedCall(call, &form) != NamedCallStatus::kOk) return E_FAIL;
  BSTR result = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(form.data()),
                                    static_cast<UINT>(form.size()));
  if (!result) return E_FAIL;
  *text = result;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE dyn_func::Deserialize(const wchar_t* text, int* consumed) {
  if (!text) return E_INVALIDARG;
  std::u16string form(text, text + std::wcslen(text));
  NamedCall call;
  size_t used = 0;
  // Parsing fills a local call first, so a failure returns before a member is touched.
  if (ParseNamedCall(form, &call, &used) != NamedCallStatus::kOk) return E_INVALIDARG;

  name_ = FromU16(call.name);
  // A text without a target leaves an earlier target in place.
  if (call.has_target) {
    result_target_ = reinterpret_cast<BSTR*>(static_cast<uintptr_t>(call.target));
  }
  // An object that holds two arguments and reads three ends up with five.
  for (const std::u16string& arg : call.args) args_.push_back(FromU16(arg));
  if (consumed) *consumed = static_cast<int>(used);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE dyn_func::Init(const wchar_t* name, const wchar_t* const* args,
                                         BSTR* result_target) {
  if (!name) return E_INVALIDARG;
  name_ = name;
  result_target_ = result_target;
  // The array ends at its first null pointer. Arguments already held stay in front of the new
  // ones.
  if (args) {
    for (const wchar_t* const* arg = args; *arg; ++arg) args_.emplace_back(*arg);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE dyn_func::GetName(BSTR* name) { return CopyOut(name_, name); }

HRESULT STDMETHODCALLTYPE dyn_func::GetArg(int index, BSTR* arg) {
  if (index < 0 || static_cast<size_t>(index) >= args_.size()) return E_FAIL;
  return CopyOut(args_[static_cast<size_t>(index)], arg);
}

HRESULT STDMETHODCALLTYPE dyn_func::SetResult(const wchar_t* text) {
  if (!result_target_) return E_FAIL;
  // The copy is made before the target is written, so a failed allocation leaves the caller's
  // variable as it was.
  BSTR copy = ::SysAllocString(text ? text : L"");
  if (!copy) return E_OUTOFMEMORY;
  *result_target_ = copy;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE dyn_func::SetName(const wchar_t* name) {
  name_ = name ? name : L"";
  return S_OK;
}

HRESULT STDMETHODCALLTYPE dyn_func::AddArg(const wchar_t* arg) {
  args_.emplace_back(arg ? arg : L"");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE dyn_func::SetResultTarget(BSTR* result_target) {
  result_target_ = result_target;
  return S_OK;
}

std::wstring dyn_func::ArgOrEmpty(size_t index) const {
  return index < args_.size() ? args_[index] : std::wstring();
}

zem::win::ComPtr<dyn_func> NewDynFunc() {
  // The object starts at count 0, so Share adds the first reference.
  return zem::win::ComPtr<dyn_func>::Share(new dyn_func);
}

}  // namespace zem::ui
