// ComObject / ComStaticObject (base/win/com_object.h) and ComPtr::As
// (base/win/com_ptr.h): what QueryInterface answers, with which pointer,
// what it costs in references, when an object ends, and a count shared by
// threads.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <thread>
#include <vector>

#include "base/win/com_object.h"
#include "base/win/com_ptr.h"
#include "skin_api/skin_interfaces.h"

namespace zem::win {
namespace {

using ui::ISkinEdit;
using ui::ISkinProgress;
using ui::ISkinText;
using ui::SkinCharFormat;
using ui::SkinTextValue;

// A private IID the control answers with its ISkinText.
constexpr GUID kIidProbePrivate = {0x4B1D0C55, 0x2E6A, 0x4F0B, {0x9A, 0x61, 0x0D, 0x7E, 0x55, 0x21, 0xC3, 0x08}};

// ISkinText and ISkinProgress answered by the walk; ISkinEdit implemented
// but handed out only while |edit_enabled|; the private IID by QueryOther.
class ProbeControl final
    : public ComObject<ProbeControl, ISkinText, ISkinProgress, ComHidden<ISkinEdit>> {
 public:
  // The destructor writes through |destroyed|, so the flag must outlive the control; that write is
  // how a test sees the deletion. The default count of 1 is the maker's own reference, to be
  // released or attached; a start at 0 leaves the first reference to a smart pointer.
  explicit ProbeControl(bool* destroyed, LONG initial_count = 1)
      : ComObject(initial_count), destroyed_(destroyed) {}
  ~ProbeControl() { *destroyed_ = true; }

  // Gets the IIDs the walk does not answer, the hidden ISkinEdit among them. |edit_enabled| is
  // read on each call, so one object can refuse that IID and later grant it.
  HRESULT QueryOther(REFIID iid, void** out) {
    if (IsEqualIID(iid, kIidProbePrivate)) return Answer<ISkinText>(out);
    if (IsEqualIID(iid, __uuidof(ISkinEdit)) && edit_enabled) return Answer<ISkinEdit>(out);
    return NoInterface(out);
  }

  HRESULT STDMETHODCALLTYPE GetText(BSTR* text) override {
    *text = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetText(SkinTextValue*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPosition(int value) override {
    position = value;
    return S_OK;
  }
  int STDMETHODCALLTYPE GetPosition() override { return position; }
  HRESULT STDMETHODCALLTYPE SetCharFormat(const SkinCharFormat*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Clear() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Insert(int, const wchar_t*, const SkinCharFormat*) override { return S_OK; }

  bool edit_enabled = false;
  int position = 0;

 private:
  bool* destroyed_;
};

// A Windows interface, owned by the test (the last Release leaves it).
class OwnedPersist final : public ComObject<OwnedPersist, IPersist> {
 public:
  // Runs when the count reaches 0. As it only counts, an instance can stand on the stack and still
  // be read after its last Release.
  void OnFinalRelease() { ++final_releases; }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = GUID{};
    return S_OK;
  }
  int final_releases = 0;
};

// References to it are not counted: the test below gets 2 from each AddRef and 1 from each
// Release, however often they are called.
class StaticPersist final : public ComStaticObject<StaticPersist, IPersist> {
 public:
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = GUID{};
    return S_OK;
  }
};

TEST(ComObject, QueryInterfaceAnswersTheListedInterfacesWithTheirOwnPointers) {
  bool destroyed = false;
  auto* control = new ProbeControl(&destroyed);
  // Each cast gives the address of that interface's own part of the object. Held as void*, the
  // addresses are compared as they are, with no pointer conversion hiding a wrong one.
  void* const text = static_cast<ISkinText*>(control);
  void* const progress = static_cast<ISkinProgress*>(control);
  void* const edit = static_cast<ISkinEdit*>(control);
  // If both parts had one address, the checks below could not tell a right pointer from a wrong
  // one, so the test stops here.
  ASSERT_NE(text, progress);

  struct Case {
    const char* what;
    bool edit_enabled;
    GUID iid;
    HRESULT result;
    void* expected;
  } cases[] = {
      {"IUnknown: the first interface", false, __uuidof(IUnknown), S_OK, text},
      {"first interface", false, ui::IID_ISkinText, S_OK, text},
      {"second interface", false, ui::IID_ISkinProgress, S_OK, progress},
      {"hidden interface, refused by QueryOther", false, ui::IID_ISkinEdit, E_NOINTERFACE, nullptr},
      {"hidden interface, answered by QueryOther", true, ui::IID_ISkinEdit, S_OK, edit},
      {"private IID", false, kIidProbePrivate, S_OK, text},
      {"foreign skin IID", false, ui::IID_ISkinView, E_NOINTERFACE, nullptr},
      {"foreign Windows IID", false, __uuidof(IDispatch), E_NOINTERFACE, nullptr},
  };
  // The constructor's reference is the first. The references gained in the loop are kept, so the
  // five cases with S_OK bring the count from 1 to 6, and a refused case must leave it alone.
  LONG count = 1;
  for (const Case& c : cases) {
    control->edit_enabled = c.edit_enabled;
    // Starts as a value that is neither null nor a real interface, so a refusal passes only if
    // QueryInterface itself writes null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(control->QueryInterface(c.iid, &out), c.result) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
    if (c.result == S_OK) ++count;
    EXPECT_EQ(control->ref_count(), count) << c.what;
  }
  // With nowhere to store a pointer the call must fail before it takes a reference; one taken here
  // would upset the countdown below.
  EXPECT_EQ(control->QueryInterface(ui::IID_ISkinText, nullptr), E_POINTER);

  // Asked through the second interface, IUnknown is still the first one.
  IUnknown* identity = nullptr;
  ASSERT_EQ(static_cast<ISkinProgress*>(control)->QueryInterface(__uuidof(IUnknown),
                                                                 reinterpret_cast<void**>(&identity)),
            S_OK);
  EXPECT_EQ(identity, text);
  ++count;

  // Every interface shares the one count; the last Release deletes.
  for (; count > 1; --count) {
    // The count is 7 here: it is odd, so ISkinText releases and 6 must be left; then ISkinProgress
    // leaves 5, and so on down to 1.
    ULONG left = (count % 2) ? static_cast<ISkinText*>(control)->Release()
                             : static_cast<ISkinProgress*>(control)->Release();
    EXPECT_EQ(left, static_cast<ULONG>(count - 1));
    EXPECT_FALSE(destroyed);
  }
  // The last reference goes through the hidden interface, reached by a cast and not by a query, so
  // it too must lead to the shared count. The control is gone after this line.
  EXPECT_EQ(static_cast<ISkinEdit*>(control)->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST(ComObject, LifetimeFollowsTheStartCountAndTheFinalReleaseHook) {
  bool destroyed = false;
  {
    // Starting at 0: the creator's ComPtr::Share is the one reference.
    ComPtr<ProbeControl> control = ComPtr<ProbeControl>::Share(new ProbeControl(&destroyed, 0));
    EXPECT_EQ(control->ref_count(), 1);
    // The copy takes a reference of its own. Both pointers end with the block, taking the count
    // from 2 to 0, which is why |destroyed| is checked outside it.
    ComPtr<ProbeControl> second = control;
    EXPECT_EQ(control->ref_count(), 2);
  }
  EXPECT_TRUE(destroyed);

  OwnedPersist owned;
  EXPECT_EQ(owned.AddRef(), 2u);
  EXPECT_EQ(owned.Release(), 1u);
  // This gives back the reference the object started with. The hook runs once, and |owned| stays a
  // valid local.
  EXPECT_EQ(owned.Release(), 0u);
  EXPECT_EQ(owned.final_releases, 1);

  StaticPersist root;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(root.AddRef(), 2u);
    EXPECT_EQ(root.Release(), 1u);
    EXPECT_EQ(root.Release(), 1u);  // a borrowed root survives a stray Release
  }
  // Declared after |root|, so it is destroyed first and its Release still finds a live object.
  ComPtr<IPersist> persist = As<IPersist>(&root);
  EXPECT_EQ(persist.Get(), static_cast<IPersist*>(&root));
  EXPECT_FALSE(As<IDispatch>(&root));
}

TEST(ComObject, ThreadsShareOneCount) {
  bool destroyed = false;
  auto* control = new ProbeControl(&destroyed);
  constexpr int kThreads = 4;
  constexpr int kRounds = 100000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread adds before it releases, and the creator holds one reference throughout, so the
    // true count stays between 1 and 5. An update lost among the 400000 pairs would leave another
    // count at the end or delete the control early.
    threads.emplace_back([control] {
      for (int i = 0; i < kRounds; ++i) {
        static_cast<ISkinText*>(control)->AddRef();
        static_cast<ISkinProgress*>(control)->Release();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(control->ref_count(), 1);
  EXPECT_EQ(static_cast<ISkinText*>(control)->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST(ComPtrAs, GivesTheInterfaceWithAReferenceOrNothing) {
  bool destroyed = false;
  // Attach takes over the constructor's reference without adding one, which is why the count is 2,
  // not 3, once |progress| exists.
  auto control = ComPtr<ISkinText>::Attach(new ProbeControl(&destroyed));
  // A plain pointer with no reference, valid only while |control| or |progress| holds the object.
  auto* object = static_cast<ProbeControl*>(control.Get());

  ComPtr<ISkinProgress> progress = control.As<ISkinProgress>();
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress.Get(), static_cast<ISkinProgress*>(object));
  EXPECT_EQ(object->ref_count(), 2);
  progress->SetPosition(40);
  EXPECT_EQ(object->position, 40);

  // The pointers made in these checks are temporaries that end with their statement, so the count
  // must be back at 2 afterwards.
  EXPECT_EQ(control.As<IUnknown>().Get(), static_cast<IUnknown*>(control.Get()));
  EXPECT_FALSE(control.As<ISkinEdit>());  // refused: no reference kept
  EXPECT_FALSE(control.As<IDispatch>());
  EXPECT_EQ(control.As<ISkinText>(kIidProbePrivate).Get(), control.Get());
  EXPECT_EQ(As<ISkinText>(object, kIidProbePrivate).Get(), control.Get());
  EXPECT_EQ(As<ISkinProgress>(object).Get(), progress.Get());
  EXPECT_EQ(object->ref_count(), 2);  // the temporaries gave theirs back

  EXPECT_FALSE(ComPtr<ISkinText>().As<ISkinProgress>());
  // The cast gives the null a type from which the template can deduce its source interface.
  EXPECT_FALSE(As<ISkinProgress>(static_cast<ISkinText*>(nullptr)));

  // The object has to survive this first Reset on the reference |control| holds; the second one
  // deletes it and leaves |object| dangling.
  progress.Reset();
  control.Reset();
  EXPECT_TRUE(destroyed);
}

TEST(ComPtrAs, FindsTheInterfacesOfASystemObject) {
  // Must come before the COM pointers: locals are destroyed in reverse order, so |file| and |link|
  // release their references while COM is still initialized.
  ScopedComInit com;
  ASSERT_TRUE(com.Succeeded());
  ComPtr<IUnknown> link;
  ASSERT_EQ(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IUnknown),
                               reinterpret_cast<void**>(link.Receive())),
            S_OK);
  ComPtr<IPersistFile> file = link.As<IPersistFile>();
  ASSERT_TRUE(file);
  CLSID id = {};
  EXPECT_EQ(file->GetClassID(&id), S_OK);
  // The class ID comes from the object itself, which shows that the pointer really works as an
  // IPersistFile.
  EXPECT_TRUE(IsEqualCLSID(id, CLSID_ShellLink));
  EXPECT_TRUE(link.As<IShellLinkW>());
  EXPECT_FALSE(link.As<ISkinText>());
}

}  // namespace
}  // namespace zem::win
