// The two private window messages that tie workers, pages and the main
// dialog together, the SetupMsg record and every code they carry.
//
// WM_SETUP_MSG (wParam = SetupMsg*, lParam = 0): a worker's report to the
//   page window that started it.
// WM_SETUP_CMD (wParam = command code, lParam = argument): a page's command
//   to the hidden main dialog. Always posted, from the main thread.
//
// Ownership of a SetupMsg: the sender allocates it (NewSetupMsg) and
// delivers it only if the target window exists right before delivery, with
// PostSetupMsg or SendSetupMsg, which record in the record how it went
// ("delivery").
//   - posted: the record belongs to the receiver, which frees it after
//     handling it, also when it ignores it;
//   - sent: the record stays the sender's; the receiver may read it and, for
//     code 104 only, write "handled"; the sender frees it after the send
//     returns.
// Every receiver takes the record with ReceivedSetupMsg, which applies this
// rule from the record's own "delivery" mark; nothing else frees a received
// record. (InSendMessage() cannot tell: a send from the receiving window's
// own thread is a plain call.)
// An ExtractRequest travels with command 114; the main dialog frees it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/setup_codes.h"

namespace zem::protocol {

inline constexpr UINT WM_SETUP_MSG = 2024;
inline constexpr UINT WM_SETUP_CMD = 2025;

// WM_SETUP_MSG codes: base/setup_codes.h (SetupMsgCode).


// WM_SETUP_CMD codes (wParam) and quit reasons (lParam of kCmdQuit).
enum SetupCmdCode : WPARAM {
  kCmdExtract = 114,  // lParam: ExtractRequest*, freed by the main dialog
  kCmdQuit = 115,     // lParam: a QuitReason
  kCmdPause = 118,    // lParam: 0
  kCmdResume = 119,   // lParam: 0
};

enum QuitReason : LPARAM {
  kQuitPlainClose = 0,
  kQuitFinished = 116,
  kQuitAbandoned = 117,
  kQuitUninstalledWithData = 120,
};

// How a record travelled; written by PostSetupMsg/SendSetupMsg before the
// record is handed over.
enum class SetupMsgDelivery : int32_t {
  kNotDelivered = 0,
  kPosted,  // the receiver frees it
  kSent,    // the sender frees it after the send returns
};

struct SetupMsg {
  std::wstring text;
  int32_t code = 0;
  int32_t value = 0;
  int32_t handled = 0;
  SetupMsgDelivery delivery = SetupMsgDelivery::kNotDelivered;
};

struct ExtractRequest {
  std::wstring folder;
  HWND window = nullptr;
  // Folders the page made for this run before asking (the install folder
  // and missing ones above it), the outermost first. A run that ends early
  // removes them again when they are empty.
  std::vector<std::wstring> created_folders;
};

// Allocates a record with empty text and zero fields (null when out of
// memory); FreeSetupMsg releases one (null allowed).
SetupMsg* NewSetupMsg();
void FreeSetupMsg(SetupMsg* msg);
// Records allocated and not yet freed, in the whole process: the programs
// trace a count left at the end of a run (a record lost on the way), and
// the tests check the ownership rule by it.
long LiveSetupMsgCount();

// Allocates a record, fills it and posts it to |window| if that window
// exists right now; otherwise (or when the post fails) frees it at once.
// A posted record belongs to the receiver. True when posted.
[[nodiscard]] bool PostSetupMsg(HWND window, int32_t code, int32_t value, const std::wstring& text);

// As PostSetupMsg, for a report the receiver waits for (the end of a run):
// a post refused while |window| exists (its queue is full) is tried again
// every 20 ms, for up to a minute. False when the window is gone or the
// minute has passed.
[[nodiscard]] bool PostSetupMsgUntilQueued(HWND window, int32_t code, int32_t value, const std::wstring& text);

// Allocates a record, fills it and sends it to |window| if that window
// exists right now, waiting for the handler; frees the record afterwards.
// Returns the "handled" value the receiver left for code 104 (0 for other
// codes and when the window did not exist).
int32_t SendSetupMsg(HWND window, int32_t code, int32_t value, const std::wstring& text);

// The receiving side of WM_SETUP_MSG: owns the record of one message for
// the handler's scope and, on destruction, frees it if it was posted, never
// if it was sent. Construct it first thing in the handler, also when the
// message is going to be ignored:
//   case WM_SETUP_MSG: {
//     protocol::ReceivedSetupMsg msg(wparam);
//     if (!msg || closing_) return 0;
//     ... msg->code, msg->text; for 104: msg->handled = 1 ...
//   }
// Move-only; the handler's thread only.
class ReceivedSetupMsg {
 public:
  explicit ReceivedSetupMsg(WPARAM wparam) : msg_(reinterpret_cast<SetupMsg*>(wparam)) {}
  ~ReceivedSetupMsg();
  ReceivedSetupMsg(ReceivedSetupMsg&& other) noexcept : msg_(other.msg_) { other.msg_ = nullptr; }
  ReceivedSetupMsg& operator=(ReceivedSetupMsg&& other) noexcept;
  ReceivedSetupMsg(const ReceivedSetupMsg&) = delete;
  ReceivedSetupMsg& operator=(const ReceivedSetupMsg&) = delete;

  SetupMsg* get() const { return msg_; }
  SetupMsg* operator->() const { return msg_; }
  explicit operator bool() const { return msg_ != nullptr; }

 private:
  void ReleaseIfPosted();
  SetupMsg* msg_;
};

}  // namespace zem::protocol
