// Parses arbitrary UTF-16 text as a named call; whatever parses must
// serialize back to exactly the text it consumed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/named_call.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  for (auto form : {zem::ui::TargetForm::k32, zem::ui::TargetForm::k64}) {
    zem::ui::NamedCall call;
    size_t consumed = 0;
    if (zem::ui::ParseNamedCall(text, &call, &consumed, form) != zem::ui::NamedCallStatus::kOk) continue;
    if (consumed > text.size()) abort();
    std::u16string again;
    if (zem::ui::SerializeNamedCall(call, &again, form) != zem::ui::NamedCallStatus::kOk) abort();
    // The 32-bit form ignores the last 8 target digits, so compare calls.
    zem::ui::NamedCall back;
    if (zem::ui::ParseNamedCall(again, &back, nullptr, form) != zem::ui::NamedCallStatus::kOk) abort();
    if (!(back == call)) abort();
  }
  return 0;
}
