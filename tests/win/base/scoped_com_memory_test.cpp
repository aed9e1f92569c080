// The owners of base/win/scoped_com_memory.h: each frees what it owns once,
// a move hands the ownership over without freeing, Receive frees what was
// owned before the call fills it, Release gives up without freeing. Frees
// of task memory are seen through a malloc spy on the COM task allocator;
// a VARIANT's clear through the reference of an object in it.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>
#include <utility>

#include "base/win/scoped_com_memory.h"

namespace zem::win {
namespace {

// Counts the frees of the task allocator whose block starts in
// [first, last]. Registered for its own lifetime.
class FreeSpy final : public IMallocSpy {
 public:
  FreeSpy(const void* first, const void* last)
      : first_(static_cast<const char*>(first)), last_(static_cast<const char*>(last)) {
    registered_ = SUCCEEDED(::CoRegisterMallocSpy(this));
  }
  ~FreeSpy() {
    if (registered_) ::CoRevokeMallocSpy();
  }
  FreeSpy(const FreeSpy&) = delete;
  FreeSpy& operator=(const FreeSpy&) = delete;

  bool registered() const { return registered_; }
  int frees() const { return frees_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
      *out = static_cast<IMallocSpy*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
  void* STDMETHODCALLTYPE PostAlloc(void* actual) override { return actual; }
  void* STDMETHODCALLTYPE PreFree(void* request, BOOL) override {
    const char* at = static_cast<const char*>(request);
    if (at >= first_ && at <= last_) ++frees_;
    return request;
  }
  void STDMETHODCALLTYPE PostFree(BOOL) override {}
  SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** out, BOOL) override {
    *out = request;
    return size;
  }
  void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override { return actual; }
  void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
  SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
  void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
  int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
  void STDMETHODCALLTYPE PreHeapMinimize() override {}
  void STDMETHODCALLTYPE PostHeapMinimize() override {}

 private:
  const char* first_;
  const char* last_;
  bool registered_ = false;
  int frees_ = 0;
};

TEST(ScopedCoMemTest, FreesOnceAfterMovesAndOnReceive) {
  void* first = ::CoTaskMemAlloc(64);
  void* second = ::CoTaskMemAlloc(64);
  ASSERT_TRUE(first && second);
  FreeSpy spy_first(first, first);
  ASSERT_TRUE(spy_first.registered());
  {
    ScopedCoMem<wchar_t> owner(static_cast<wchar_t*>(first));
    ScopedCoMem<wchar_t> moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_EQ(moved.Get(), first);
    ScopedCoMem<wchar_t> assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(moved);
    EXPECT_EQ(spy_first.frees(), 0);
    // Receive frees the block owned so far before the call fills it.
    *assigned.Receive() = static_cast<wchar_t*>(second);
    EXPECT_EQ(spy_first.frees(), 1);
    // Released: the block is the caller's again.
    EXPECT_EQ(assigned.Release(), second);
  }
  EXPECT_EQ(spy_first.frees(), 1);
  ::CoTaskMemFree(second);
}

// The spy cannot watch SysFreeString here (Wine's allocator asks a spy
// without spied blocks for sizes it does not have): the hand-over of the
// text is what shows.
TEST(ScopedBstrTest, MovesHandTheTextOver) {
  BSTR bstr = ::SysAllocString(L"text");
  ASSERT_NE(bstr, nullptr);
  ScopedBstr owner(bstr);
  ScopedBstr moved(std::move(owner));
  EXPECT_FALSE(owner);
  EXPECT_EQ(moved.Get(), bstr);
  ScopedBstr assigned;
  assigned = std::move(moved);
  EXPECT_FALSE(moved);
  EXPECT_EQ(BstrText(assigned.Get()), L"text");
  // Filled through Receive, as a COM call hands its text over.
  *assigned.Receive() = ::SysAllocString(L"other");
  EXPECT_EQ(BstrText(assigned.Get()), L"other");
}

TEST(ScopedBstrTest, BstrTextKeepsNullsAndReadsNullAsEmpty) {
  ScopedBstr with_null(::SysAllocStringLen(L"a\0b", 3));
  EXPECT_EQ(BstrText(with_null.Get()), std::wstring(L"a\0b", 3));
  EXPECT_EQ(BstrText(nullptr), L"");
}

// An object that counts its references, to see a VARIANT's clear.
class Counted final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  ULONG references = 1;
};

void HoldIn(VARIANT* variant, Counted* object) {
  object->AddRef();
  variant->vt = VT_UNKNOWN;
  variant->punkVal = object;
}

TEST(ScopedVariantTest, ClearsOnceAfterMovesAndOnReceiveAndReset) {
  Counted first, second;
  {
    ScopedVariant owner;
    HoldIn(owner.Receive(), &first);
    ScopedVariant moved(std::move(owner));
    EXPECT_EQ(owner.Get().vt, VT_EMPTY);
    ScopedVariant assigned;
    assigned = std::move(moved);
    EXPECT_EQ(moved.Get().vt, VT_EMPTY);
    EXPECT_EQ(first.references, 2u);
    // Receive clears what is held before the call fills it.
    HoldIn(assigned.Receive(), &second);
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 2u);
    // Moving onto an owner clears what that owner held.
    ScopedVariant other;
    HoldIn(other.Receive(), &first);
    assigned = std::move(other);
    EXPECT_EQ(second.references, 1u);
    EXPECT_EQ(first.references, 2u);
  }
  EXPECT_EQ(first.references, 1u);
  ScopedVariant reset;
  HoldIn(reset.Receive(), &second);
  reset.Reset();
  EXPECT_EQ(reset.Get().vt, VT_EMPTY);
  EXPECT_EQ(second.references, 1u);
}

TEST(ScopedVariantTest, MadeFromANumberOrAText) {
  ScopedVariant number(static_cast<LONG>(7));
  EXPECT_EQ(number.Get().vt, VT_I4);
  EXPECT_EQ(number.Get().lVal, 7);
  ScopedVariant text(std::wstring(L"C:\\Apps"));
  ASSERT_EQ(text.Get().vt, VT_BSTR);
  EXPECT_EQ(BstrText(text.Get().bstrVal), L"C:\\Apps");
}

}  // namespace
}  // namespace zem::win
