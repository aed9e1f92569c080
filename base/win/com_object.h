// ComObject: the one implementation of IUnknown behind the project's own COM
// objects.
//
//   class TextValue final : public ComObject<TextValue, SkinTextValue> {...};
//   class Page : public ComObject<Page, IViewListener, IViewDecorate,
//                                 ComHidden<IAnimatorEventListener>> {...};
//
// Derived names itself first (CRTP), then its interfaces, each by a type
// that __uuidof knows (skin_api/skin_interfaces.h declares the skin's; the
// Windows headers declare theirs). The object derives from every listed
// interface, in the order given; the first one's table is the object's
// primary table and its pointer is the object's IUnknown.
//
// QueryInterface: IUnknown and each listed interface, except those listed
// as ComHidden<I> (derived from, not handed out by the walk); every success
// adds a reference. Any other IID goes to Derived::QueryOther(iid, out),
// which Derived may declare (public) to answer more (a private IID, a base
// interface such as IDispatch, an interface only some objects answer, a
// part that lives elsewhere) or to fail with another code; it does all of
// the answer's work (*out, the reference, the result; Answer<I>(out) and
// NoInterface(out) help). The default sets *out to null and returns
// E_NOINTERFACE. A null |out| gives E_POINTER.
//
// Counting (ComObject): one count shared by all interfaces, changed with
// Interlocked operations, so any thread may AddRef and Release. It starts
// at |initial_count|: 1 when the creator's reference comes with the object,
// 0 when the creator adds it (AddRef / ComPtr::Share). When Release brings
// it to 0, Derived::OnFinalRelease() runs; the default deletes the object
// as a Derived (so a virtual destructor of Derived reaches the most derived
// class). An object owned by someone else (a member, a local) declares an
// OnFinalRelease (public) that does nothing.
//
// ComStaticObject: the same QueryInterface for an object that lives as long
// as its module (a root object handed out borrowed): AddRef and Release
// count nothing and answer 2 and 1.
//
// Neither adds a virtual function or a virtual destructor: the object's
// tables are those of its interfaces followed by what Derived declares.
// Header only: the IIDs are __uuidof constants, no import library needed.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <type_traits>

namespace zem::win {

// An interface the object implements but QueryInterface does not hand out
// by itself (Derived::QueryOther may, when it should).
template <typename Interface>
struct ComHidden {};

namespace com_internal {

template <typename Entry>
struct EntryOf {
  using Interface = Entry;
  static constexpr bool kAnswered = true;
};
template <typename Interface_>
struct EntryOf<ComHidden<Interface_>> {
  using Interface = Interface_;
  static constexpr bool kAnswered = false;
};

template <typename First, typename... Rest>
struct FirstOf {
  using Type = First;
};

}  // namespace com_internal

template <typename Derived, typename... Entries>
class ComInterfaces : public com_internal::EntryOf<Entries>::Interface... {
  using Primary = typename com_internal::FirstOf<Entries...>::Type;
  static_assert(com_internal::EntryOf<Primary>::kAnswered, "the first interface is the object's IUnknown");
  static_assert((std::is_base_of_v<IUnknown, typename com_internal::EntryOf<Entries>::Interface> && ...),
                "every entry is a COM interface");

 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, __uuidof(IUnknown))) {
      *out = static_cast<Primary*>(this);
    } else {
      (Match<Entries>(iid, out) || ...);
    }
    if (!*out) return static_cast<Derived*>(this)->QueryOther(iid, out);
    static_cast<IUnknown*>(static_cast<Primary*>(this))->AddRef();
    return S_OK;
  }

  // The default for an IID the walk does not know.
  HRESULT QueryOther(REFIID, void** out) { return NoInterface(out); }

 protected:
  // For QueryOther: hands out this object's interface |I| with a reference.
  template <typename I>
  HRESULT Answer(void** out) {
    I* answer = static_cast<I*>(static_cast<Derived*>(this));
    *out = answer;
    answer->AddRef();
    return S_OK;
  }
  static HRESULT NoInterface(void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
  }

  ComInterfaces() = default;
  ~ComInterfaces() = default;
  ComInterfaces(const ComInterfaces&) = delete;
  ComInterfaces& operator=(const ComInterfaces&) = delete;

 private:
  template <typename Entry>
  bool Match(REFIID iid, void** out) {
    using Info = com_internal::EntryOf<Entry>;
    if constexpr (!Info::kAnswered) {
      return false;
    } else {
      if (!IsEqualIID(iid, __uuidof(typename Info::Interface))) return false;
      *out = static_cast<typename Info::Interface*>(this);
      return true;
    }
  }
};

template <typename Derived, typename... Entries>
class ComObject : public ComInterfaces<Derived, Entries...> {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) static_cast<Derived*>(this)->OnFinalRelease();
    return static_cast<ULONG>(left);
  }

  // The count as it stands (for checks; another thread may change it).
  LONG ref_count() const { return refs_; }

  // The default end: the object deletes itself.
  void OnFinalRelease() { delete static_cast<Derived*>(this); }

 protected:
  explicit ComObject(LONG initial_count = 1) : refs_(initial_count) {}
  ~ComObject() = default;

 private:
  LONG refs_;
};

template <typename Derived, typename... Entries>
class ComStaticObject : public ComInterfaces<Derived, Entries...> {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

 protected:
  ComStaticObject() = default;
  ~ComStaticObject() = default;
};

}  // namespace zem::win
