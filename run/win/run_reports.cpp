/*
 * Builds the status texts of a run and handles the reports it sends, answers or sets aside. A UI
 * text is looked up by id and then passes through one shared substitution routine. While a prompt
 * is open, a failed file is answered on the record itself, whereas completions are copied into a
 * list and handed back later.
 */
#include "run/win/run_reports.h"

#include <utility>

#include "base/win/trace.h"
#include "config/win/ui_strings.h"

namespace zem::run {
namespace {

// Replaces every "%%" by "%" and the first |directive| ("%s", "%d") by
// |value|, in one pass.
std::wstring Substitute(const std::wstring& format, wchar_t directive, const std::wstring& value) {
  std::wstring out;
  out.reserve(format.size() + value.size());
  bool substituted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    wchar_t c = format[i];
    // A "%" at the very end of the format has no partner and is copied as it stands.
    if (c == L'%' && i + 1 < format.size()) {
      wchar_t next = format[i + 1];
      if (next == L'%') {
        out += L'%';
        ++i;
        continue;
      }
      // The value goes straight to the output and is not scanned again, so a "%%" inside it
      // survives. With 'd' and 7, "%d%%" becomes "7%"; a second "%d" would be copied literally.
      if (next == directive && !substituted) {
        out += value;
        substituted = true;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace

std::wstring UiText(int id) { return config::LoadUiString(id); }

std::wstring SubstituteText(const std::wstring& format, const std::wstring& text) {
  return Substitute(format, L's', text);
}

std::wstring SubstituteNumber(const std::wstring& format, int number) {
  return Substitute(format, L'd', std::to_wstring(number));
}

std::wstring UiTextWithText(int id, const std::wstring& text) { return SubstituteText(UiText(id), text); }

std::wstring UiTextWithNumber(int id, int number) { return SubstituteNumber(UiText(id), number); }

// ---- Setup messages ---------------------------------------------------------------

int32_t SendSetupMsgToSelf(HWND window, int32_t code, int32_t value, const std::wstring& text) {
  return setup_msgs::SendSetupMsg(window, code, value, text);
}

bool KeepFailedFileForLater(SetupMsg* msg) {
  if (!msg || msg->code != setup_msgs::kMsgExtractFile || msg->value != 0) return false;
  win::Trace(__func__, msg->text + L": written again once the prompt closes");
  msg->handled = 1;
  return true;
}

void HeldCompletions::KeepIfCompletion(const SetupMsg& msg) {
  if (msg.code == setup_msgs::kMsgExtractEnded || msg.code == setup_msgs::kMsgShortcutCreated) held_.push_back(msg);
}

std::vector<SetupMsg> HeldCompletions::Take() {
  std::vector<SetupMsg> held = std::move(held_);
  // A moved-from vector is only promised to be valid, so this makes it surely empty.
  held_.clear();
  return held;
}

}  // namespace zem::run
