// ComPtr: a move-and-copy owner of one COM reference.
//
// Copying adds a reference, destruction releases it. Attach() takes over a
// reference the caller already holds; Get() lends the pointer without one;
// Receive() is for out-parameters that hand over a new reference.
//
// As<U>() asks the object for another of its interfaces (QueryInterface
// with __uuidof(U): the Windows headers declare their interfaces' IIDs,
// skin_api/skin_interfaces.h the skin's) and gives a new reference, or an
// empty ComPtr when the object does not answer it or there is no object.
// As<U>(iid) takes an IID that is not U's own (a private IID an object
// answers with one of its interfaces). The free As<U>(object) and
// As<U>(object, iid) do the same for a borrowed plain pointer.
#pragma once

#include <unknwn.h>

#include <utility>

namespace zem::win {

template <typename T>
class ComPtr;
template <typename U, typename T>
ComPtr<U> As(T* object, REFIID iid);

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ~ComPtr() { Reset(); }

  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }

  // Takes over a reference the caller owns.
  static ComPtr Attach(T* ptr) {
    ComPtr result;
    result.ptr_ = ptr;
    return result;
  }
  // Adds a reference of its own.
  static ComPtr Share(T* ptr) {
    if (ptr) ptr->AddRef();
    return Attach(ptr);
  }

  T* Get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  void Reset() {
    if (T* ptr = std::exchange(ptr_, nullptr)) ptr->Release();
  }
  T* Detach() { return std::exchange(ptr_, nullptr); }
  T** Receive() {
    Reset();
    return &ptr_;
  }

  template <typename U>
  ComPtr<U> As() const {
    return As<U>(__uuidof(U));
  }
  template <typename U>
  ComPtr<U> As(REFIID iid) const {
    return zem::win::As<U>(ptr_, iid);
  }

 private:
  T* ptr_ = nullptr;
};

template <typename U, typename T>
ComPtr<U> As(T* object, REFIID iid) {
  ComPtr<U> result;
  if (object) object->QueryInterface(iid, reinterpret_cast<void**>(result.Receive()));
  return result;
}
template <typename U, typename T>
ComPtr<U> As(T* object) {
  return As<U>(object, __uuidof(U));
}

// Balances CoInitialize on the current thread for the owner's lifetime.
class ScopedComInit {
 public:
  ScopedComInit() : hr_(::CoInitialize(nullptr)) {}
  ~ScopedComInit() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  ScopedComInit(const ScopedComInit&) = delete;
  ScopedComInit& operator=(const ScopedComInit&) = delete;
  [[nodiscard]] bool Succeeded() const { return SUCCEEDED(hr_); }

 private:
  HRESULT hr_;
};

}  // namespace zem::win
