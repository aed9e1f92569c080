// Move-only owners for Win32 handles.
//
// ScopedResource<Traits> holds one value of Traits::Type and releases it with
// Traits::Close when it goes out of scope or is reset. Traits::Empty() is the
// value that means "nothing owned": the failure value of the API that makes
// the resource (NULL for most handles, INVALID_HANDLE_VALUE for file,
// snapshot and find handles); each traits type is named after it. Get() lends the value
// without giving up ownership; Release() gives it up. Closing (Reset, the
// destructor, a move onto an owner) keeps the thread's last error.
#pragma once

#include <windows.h>

#include <utility>

namespace zem::win {

template <typename Traits>
class ScopedResource {
 public:
  using Type = typename Traits::Type;

  ScopedResource() = default;
  explicit ScopedResource(Type value) : value_(value) {}
  ~ScopedResource() { Reset(); }

  ScopedResource(ScopedResource&& other) noexcept : value_(other.Release()) {}
  ScopedResource& operator=(ScopedResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ScopedResource(const ScopedResource&) = delete;
  ScopedResource& operator=(const ScopedResource&) = delete;

  [[nodiscard]] bool IsValid() const { return value_ != Traits::Empty(); }
  explicit operator bool() const { return IsValid(); }
  Type Get() const { return value_; }

  // Closes what is owned, then owns |value|. The thread's last error stays
  // as it was: an owner closed on the way out of a failed call never
  // changes the code the caller is about to read.
  void Reset(Type value = Traits::Empty()) {
    if (value_ != Traits::Empty() && value_ != value) {
      const DWORD error = ::GetLastError();
      Traits::Close(value_);
      ::SetLastError(error);
    }
    value_ = value;
  }

  // Gives up ownership without closing.
  Type Release() {
    Type value = value_;
    value_ = Traits::Empty();
    return value;
  }

  // For APIs that return a new handle through an out-parameter; closes what
  // was owned first.
  Type* Receive() {
    Reset();
    return &value_;
  }

 private:
  Type value_ = Traits::Empty();
};

// Handle traits are named after their empty value: the value the API that
// makes the handle returns on failure.
struct HandleOrNullTraits {  // CreateEvent/Thread/Mutex/Process, OpenProcess, OpenMutex...
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::CloseHandle(h); }
};

struct HandleOrInvalidTraits {  // CreateFile, CreateToolhelp32Snapshot
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::CloseHandle(h); }
};

struct FindHandleOrInvalidTraits {  // FindFirstFile; closed with FindClose
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::FindClose(h); }
};

struct RegKeyTraits {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::RegCloseKey(h); }
};

struct ModuleTraits {
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::FreeLibrary(h); }
};

struct WindowTraits {
  using Type = HWND;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::DestroyWindow(h); }
};

struct GdiObjectTraits {
  using Type = HGDIOBJ;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::DeleteObject(h); }
};

struct IconTraits {  // LoadImage(IMAGE_ICON) and CreateIcon*
  using Type = HICON;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::DestroyIcon(h); }
};

struct HookTraits {  // SetWindowsHookEx
  using Type = HHOOK;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::UnhookWindowsHookEx(h); }
};

struct LocalMemoryTraits {  // memory the system hands out with LocalAlloc (security descriptors, SID text)
  using Type = HLOCAL;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::LocalFree(h); }
};

using ScopedHandle = ScopedResource<HandleOrNullTraits>;
using ScopedHandleOrInvalid = ScopedResource<HandleOrInvalidTraits>;
using ScopedFindHandle = ScopedResource<FindHandleOrInvalidTraits>;
using ScopedRegKey = ScopedResource<RegKeyTraits>;
using ScopedModule = ScopedResource<ModuleTraits>;
using ScopedWindow = ScopedResource<WindowTraits>;
using ScopedGdiObject = ScopedResource<GdiObjectTraits>;
using ScopedIcon = ScopedResource<IconTraits>;
using ScopedHook = ScopedResource<HookTraits>;
using ScopedLocalMemory = ScopedResource<LocalMemoryTraits>;

}  // namespace zem::win
