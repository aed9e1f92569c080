/*
 * Carries a code, a number and a text to a window as a heap-allocated SetupMsg whose pointer
 * travels in WPARAM. A posted message belongs to the receiver once it is queued, and goes back
 * through ReleasePostedSetupMsg. A sent one stays with the sender, which frees it on return, so
 * the receiver must not free it.
 */
#include "app/setup_messages.h"

#include <memory>
#include <new>

namespace zem::app {

namespace {

struct SetupMsgDeleter {
  void operator()(SetupMsg* msg) const { FreeSetupMsg(msg); }
};
using OwnedSetupMsg = std::unique_ptr<SetupMsg, SetupMsgDeleter>;

bool TargetExists(HWND window) { return window != nullptr && ::IsWindow(window); }

}  // namespace

SetupMsg* NewSetupMsg() { return new (std::nothrow) SetupMsg(); }

void FreeSetupMsg(SetupMsg* msg) { delete msg; }

bool PostSetupMsg(HWND window, int32_t code, int32_t value, const std::wstring& text) {
  OwnedSetupMsg msg(NewSetupMsg());
  if (!msg) return false;
  if (!TargetExists(window)) return false;
  msg->code = code;
  msg->value = value;
  msg->text = text;
  msg->handled = 0;
  if (!::PostMessageW(window, WM_SETUP_MSG, reinterpret_cast<WPARAM>(msg.get()), 0)) {
    return false;  // never queued: still ours, freed here
  }
  msg.release();  // the receiver frees it
  return true;
}

// Blocks until the window has processed the message, so that it can be owned by this call and
// |handled| read back afterwards.
int32_t SendSetupMsg(HWND window, int32_t code, int32_t value, const std::wstring& text) {
  OwnedSetupMsg msg(NewSetupMsg());
  if (!msg) return 0;
  if (!TargetExists(window)) return 0;
  msg->code = code;
  msg->value = value;
  msg->text = text;
  msg->handled = 0;
  ::SendMessageW(window, WM_SETUP_MSG, reinterpret_cast<WPARAM>(msg.get()), 0);
  // Other codes have no answer; 0 also stands for no memory or no window, so the caller cannot
  // tell these apart.
  return code == kMsgExtractFile ? msg->handled : 0;
}

void ReleasePostedSetupMsg(WPARAM wparam) { FreeSetupMsg(reinterpret_cast<SetupMsg*>(wparam)); }

bool IsPostedCode(int32_t code) {
  switch (code) {
    case kMsgPackStarted:
    case kMsgPackFile:
    case kMsgPackEnded:
    case kMsgExtractStarted:
    case kMsgExtractEnded:
    case kMsgPackContentsWritten:
    case kMsgRegistryRemoved:
    case kMsgDllUnregistered:  // posted by the uninstall worker; the one-click page sends it
    case kMsgShortcutRemoved:
      return true;
    default:  // 104, 107, 109, 111, 113 (a file; a removed folder is posted), 114
      return false;
  }
}

}  // namespace zem::app
