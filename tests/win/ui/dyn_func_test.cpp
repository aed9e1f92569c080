// The named-call COM object: its slots, its text form and the result target.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ui/win/dyn_func.h"

namespace zem::ui {
namespace {

using zem::win::ComPtr;

// Copies by the BSTR's own length, so embedded nulls survive, then frees it; the caller must not
// use the pointer again. A null BSTR gives an empty string.
std::wstring Take(BSTR text) {
  std::wstring out(text ? text : L"", text ? ::SysStringLen(text) : 0);
  ::SysFreeString(text);
  return out;
}

std::wstring Serialized(IDynamicFunction* call) {
  BSTR text = nullptr;
  EXPECT_EQ(call->Serialize(&text), S_OK);
  return Take(text);
}

TEST(DynFunc, QueryInterfaceAnswersIUnknownAndIDynamicFunctionOnly) {
  ComPtr<dyn_func> call = NewDynFunc();
  EXPECT_EQ(call->ref_count(), 1);
  void* out = nullptr;
  EXPECT_EQ(call->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDynamicFunction*>(call.Get()));
  EXPECT_EQ(call->QueryInterface(IID_IDynamicFunction, &out), S_OK);
  // Each successful query added a reference to the one NewDynFunc gave: 1 + 2 = 3. The two Release
  // calls below give them back, and the ComPtr drops the last.
  EXPECT_EQ(call->ref_count(), 3);
  for (const GUID& iid : {IID_IInvoke, IID_IViewListener, IID_ISkinView}) {
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(call->QueryInterface(iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(call->Release(), 2u);
  EXPECT_EQ(call->Release(), 1u);
}

TEST(DynFunc, SerializesNameAndArguments) {
  ComPtr<dyn_func> bind = NewDynFunc();
  bind->SetName(L"Bind");
  bind->AddArg(L"ab");
  // Hex fields: 000010 counts the 16 characters after it, 04 is the name's length, then Bind, 00
  // for no result target, 000002 for the argument's length, then ab.
  EXPECT_EQ(Serialized(bind.Get()), L"00001004Bind00000002ab");

  ComPtr<dyn_func> empty = NewDynFunc();
  EXPECT_EQ(Serialized(empty.Get()), L"0000040000");
  empty->SetName(nullptr);
  empty->AddArg(nullptr);
  // 00000A counts ten characters: 00 for the name's length, 00 for no target and 000000 for the
  // argument, so a null argument still takes a place.
  EXPECT_EQ(Serialized(empty.Get()), L"00000A0000000000");  // one empty argument
}

TEST(DynFunc, InitTakesNameArgumentsAndTarget) {
  ComPtr<dyn_func> call = NewDynFunc();
  EXPECT_EQ(call->Init(nullptr, nullptr, nullptr), E_INVALIDARG);

  const wchar_t* args[] = {L"title", L"", L"tooltip_err", nullptr};
  BSTR result = nullptr;
  ASSERT_EQ(call->Init(L"Bind", args, &result), S_OK);
  EXPECT_EQ(call->name(), L"Bind");
  EXPECT_EQ(call->args(), (std::vector<std::wstring>{L"title", L"", L"tooltip_err"}));
  EXPECT_EQ(call->result_target(), &result);

  BSTR text = nullptr;
  EXPECT_EQ(call->GetName(&text), S_OK);
  EXPECT_EQ(Take(text), L"Bind");
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(call->GetArg(i, &text), S_OK);
    EXPECT_EQ(Take(text), call->args()[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(call->GetArg(3, &text), E_FAIL);
  EXPECT_EQ(call->GetArg(-1, &text), E_FAIL);
}

TEST(DynFunc, DeserializeSetsTheNameAndAppendsArguments) {
  ComPtr<dyn_func> call = NewDynFunc();
  call->SetName(L"Old");
  call->AddArg(L"kept");

  int consumed = -1;
  ASSERT_EQ(call->Deserialize(L"00001004Bind00000002abTRAILING", &consumed), S_OK);
  // The 6 digits of the leading count plus the 16 characters they announce; TRAILING is left
  // unread.
  EXPECT_EQ(consumed, 22);
  EXPECT_EQ(call->name(), L"Bind");
  EXPECT_EQ(call->args(), (std::vector<std::wstring>{L"kept", L"ab"}));
  EXPECT_EQ(call->result_target(), nullptr);

  // An empty name replaces the old one, while a text without arguments leaves the two already
  // there.
  ASSERT_EQ(call->Deserialize(L"0000040000", nullptr), S_OK);
  EXPECT_EQ(call->name(), L"");
  EXPECT_EQ(call->args().size(), 2u);
}

TEST(DynFunc, DeserializeRejectsNullAndMalformedTextsWithoutChange) {
  ComPtr<dyn_func> call = NewDynFunc();
  call->SetName(L"Keep");
  // After null and empty: a text that ends before its announced 16 characters, an argument
  // claiming 9 characters where 2 remain, and a name length with a digit that is not hex.
  for (const wchar_t* text : {static_cast<const wchar_t*>(nullptr), L"", L"00001004bind",
                              L"00001004Bind00000009ab", L"0000100ZBind00000002ab"}) {
    int consumed = 77;
    EXPECT_EQ(call->Deserialize(text, &consumed), E_INVALIDARG) << (text ? text : L"(null)");
    EXPECT_EQ(consumed, 77);
    EXPECT_EQ(call->name(), L"Keep");
    EXPECT_TRUE(call->args().empty());
  }
}

TEST(DynFunc, ResultTargetTravelsThroughTheTextForm) {
  BSTR result = nullptr;
  ComPtr<dyn_func> caller = NewDynFunc();
  caller->SetName(L"Get");
  caller->SetResultTarget(&result);
  std::wstring text = Serialized(caller.Get());

  // The flag says a target follows; the 16 digits are the address in this
  // build's form (32-bit: 8 digits then "00000000").
  ASSERT_EQ(text.size(), 6u + 2 + 3 + 2 + 16);
  EXPECT_EQ(text.substr(11, 2), L"10");
  uint64_t digits = std::stoull(std::wstring(text.substr(13, 16)), nullptr, 16);
  auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&result));
  if (sizeof(void*) == 8) {
    EXPECT_EQ(digits, address);
  } else {
    // An address such as 0x0012FF40 is written 0012FF4000000000, which reads as a 64-bit number
    // with the address in its high half.
    EXPECT_EQ(digits, address << 32);
    EXPECT_EQ(text.substr(21, 8), L"00000000");
  }

  // The text carries a raw address, so this works only within one process and while result is
  // alive. SetResult writes through it, and the caller frees the string.
  ComPtr<dyn_func> callee = NewDynFunc();
  ASSERT_EQ(callee->Deserialize(text.c_str(), nullptr), S_OK);
  EXPECT_EQ(callee->result_target(), &result);
  ASSERT_EQ(callee->SetResult(L"answer"), S_OK);
  EXPECT_EQ(Take(result), L"answer");
}

TEST(DynFunc, SetResultNeedsATarget) {
  ComPtr<dyn_func> call = NewDynFunc();
  EXPECT_EQ(call->SetResult(L"x"), E_FAIL);
  BSTR result = nullptr;
  call->SetResultTarget(&result);
  EXPECT_EQ(call->SetResult(nullptr), S_OK);
  // A null result is stored as an allocated empty BSTR, not as a null pointer.
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Take(result), L"");
  call->SetResultTarget(nullptr);
  EXPECT_EQ(call->SetResult(L"x"), E_FAIL);
}

TEST(DynFunc, SerializeRefusesWhatTheTextFormCannotCarry) {
  ComPtr<dyn_func> call = NewDynFunc();
  // The name's length has two hex digits, at most FF or 255, so 256 is the first length that does
  // not fit.
  call->SetName(std::wstring(256, L'n').c_str());
  BSTR text = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(call->Serialize(&text), E_FAIL);
  EXPECT_EQ(text, reinterpret_cast<BSTR>(1));
  EXPECT_EQ(call->Serialize(nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace zem::ui
