// What the setup pages share beyond the page framework: UI texts, the one
// place where a page takes a WM_SETUP_MSG record and where it sends one to
// itself, and a few small window-object helpers.
//
// Threads: user-interface thread only, except UiText, which any thread may
// call while the skin engine is loaded.
#pragma once

#include <windows.h>

#include <string>

#include "base/win/com_ptr.h"
#include "workers/setup_messages.h"
#include "skin_api/skin_interfaces.h"
#include "ui/win/page_base2.h"

namespace zem::ui::pages {

// The setup-message record, codes and commands (the pages' one way to name
// them).
namespace setup_msgs = ::zem::workers;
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

// ---- Window objects -------------------------------------------------------------

// A new SkinTextValue holding |text| (kind 2); null without an engine.
zem::win::ComPtr<SkinTextValue> NewSkinText(const std::wstring& text);

// True when the page of |window| (any interface of a window object)
// answers IInvoke.
[[nodiscard]] bool PageTakesNamedCalls(IUnknown* window);

// Shows (hide false) or hides control |control_id| of |window|.
void SetControlHidden(ISkinView* window, int control_id, bool hide);

// True when control |control_id| of |window| exists and its state has the
// ticked bit 0x20, read from the live control.
[[nodiscard]] bool IsControlTicked(ISkinView* window, int control_id);

}  // namespace zem::ui::pages
