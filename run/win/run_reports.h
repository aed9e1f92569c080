// What a run shares with every page about reports: the setup-message
// record, codes and commands as the runs and pages name them, the one place
// where a run takes a WM_SETUP_MSG record and where it sends one to itself,
// the UI texts of its status lines, and the reports held while a prompt is
// open.
//
// Threads: user-interface thread only, except UiText, which any thread may
// call while the skin engine is loaded.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "protocol/win/setup_messages.h"

namespace zem::run {

// The setup-message record, codes and commands (the pages' one way to name
// them).
namespace setup_msgs = ::zem::protocol;
using setup_msgs::SetupMsg;

// ---- UI texts ---------------------------------------------------------------

// Text of UI string |id| (the skin's string table); empty when unknown or
// when the engine is not loaded.
std::wstring UiText(int id);

// UI string |id| with its first "%s" replaced by |text| and every "%%" by
// "%". Format texts are never handed to a printf-style function.
std::wstring UiTextWithText(int id, const std::wstring& text);
// UI string |id| with its first "%d" replaced by |number| in decimal and
// every "%%" by "%".
std::wstring UiTextWithNumber(int id, int number);
// The substitutions of the two functions above on a given format.
std::wstring SubstituteText(const std::wstring& format, const std::wstring& text);
std::wstring SubstituteNumber(const std::wstring& format, int number);

// ---- Setup messages -----------------------------------------------------------

// A WM_SETUP_MSG record as a page receives it (wParam of the message): it
// frees the record on destruction when it was posted, never when it was
// sent (workers/setup_messages.h). Move-only.
using IncomingSetupMsg = setup_msgs::ReceivedSetupMsg;

// Sends a report {text, code, value} to |window| (a page's own window)
// when that window exists, waits for the handler and frees the record.
// Returns the handled field the receiver left (0 when nothing was sent).
int32_t SendSetupMsgToSelf(HWND window, int32_t code, int32_t value, const std::wstring& text);

// ---- Reports held while a prompt is open ------------------------------------

// Completions (105 extraction ended, 111 shortcut made) that arrive while
// the cancel prompt is open are not acted on then; a run keeps them here
// and acts on them once the user chooses to go on, so that the run never
// stops short of the finish view.
//
// A file that could not be written (104 with 0) while the prompt is open
// is not dropped either: KeepFailedFileForLater answers it with "write it
// again", and the extraction, paused while the prompt is open, writes it
// again once the user goes on; should it fail again, the retry prompt asks
// about it then. False for any other record.
[[nodiscard]] bool KeepFailedFileForLater(SetupMsg* msg);

class HeldCompletions {
 public:
  // Keeps a copy of |msg| when it is a completion.
  void KeepIfCompletion(const SetupMsg& msg);
  // The kept records, in arrival order; none are kept afterwards.
  std::vector<SetupMsg> Take();
  void Clear() { held_.clear(); }

 private:
  std::vector<SetupMsg> held_;
};

}  // namespace zem::run
