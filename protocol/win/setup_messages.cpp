/*
 * Carries SetupMsg records through window messages with one owner at a time. A unique_ptr holds
 * each new record, so every early return frees it; only a successful post lets go of it.
 * ReceivedSetupMsg then decides by the delivery mark whether to free.
 */
#include "protocol/win/setup_messages.h"

#include <atomic>
#include <memory>
#include <new>

namespace zem::protocol {

namespace {

struct SetupMsgDeleter {
  void operator()(SetupMsg* msg) const { FreeSetupMsg(msg); }
};
using OwnedSetupMsg = std::unique_ptr<SetupMsg, SetupMsgDeleter>;

bool TargetExists(HWND window) { return window != nullptr && ::IsWindow(window); }

// Atomic because a record can be allocated on a worker's thread and freed on the window's.
std::atomic<long> g_live_records{0};

}  // namespace

SetupMsg* NewSetupMsg() {
  SetupMsg* msg = new (std::nothrow) SetupMsg();
  if (msg) ++g_live_records;
  return msg;
}

void FreeSetupMsg(SetupMsg* msg) {
  if (!msg) return;
  --g_live_records;
  delete msg;
}

long LiveSetupMsgCount() { return g_live_records.load(); }

bool PostSetupMsg(HWND window, int32_t code, int32_t value, const std::wstring& text) {
  OwnedSetupMsg msg(NewSetupMsg());
  if (!msg) return false;
  if (!TargetExists(window)) return false;
  msg->code = code;
  msg->value = value;
  msg->text = text;
  msg->handled = 0;
  // Must be set before the post: a receiver on another thread may handle and free the record
  // before PostMessageW returns.
  msg->delivery = SetupMsgDelivery::kPosted;
  if (!::PostMessageW(window, WM_SETUP_MSG, reinterpret_cast<WPARAM>(msg.get()), 0)) {
    return false;  // never queued: still ours, freed here
  }
  msg.release();  // the receiver frees it
  return true;
}

bool PostSetupMsgUntilQueued(HWND window, int32_t code, int32_t value, const std::wstring& text) {
  constexpr DWORD kRetryMs = 20;
  // 60000 / 20 = 3000 tries.
  constexpr int kTries = 60000 / kRetryMs;
  for (int i = 0; i < kTries; ++i) {
    // Each failed try has freed its record, so the next one builds a new copy.
    if (PostSetupMsg(window, code, value, text)) return true;
    if (!TargetExists(window)) return false;
    ::Sleep(kRetryMs);
  }
  return false;
}

int32_t SendSetupMsg(HWND window, int32_t code, int32_t value, const std::wstring& text) {
  OwnedSetupMsg msg(NewSetupMsg());
  if (!msg) return 0;
  if (!TargetExists(window)) return 0;
  msg->code = code;
  msg->value = value;
  msg->text = text;
  msg->handled = 0;
  msg->delivery = SetupMsgDelivery::kSent;
  ::SendMessageW(window, WM_SETUP_MSG, reinterpret_cast<WPARAM>(msg.get()), 0);
  return code == kMsgExtractFile ? msg->handled : 0;
}

ReceivedSetupMsg::~ReceivedSetupMsg() { ReleaseIfPosted(); }

ReceivedSetupMsg& ReceivedSetupMsg::operator=(ReceivedSetupMsg&& other) noexcept {
  // Without this test a self-move would release the record and end up holding null.
  if (this != &other) {
    ReleaseIfPosted();
    msg_ = other.msg_;
    other.msg_ = nullptr;
  }
  return *this;
}

void ReceivedSetupMsg::ReleaseIfPosted() {
  if (msg_ && msg_->delivery == SetupMsgDelivery::kPosted) FreeSetupMsg(msg_);
  msg_ = nullptr;
}

}  // namespace zem::protocol
