// What the setup pages share beyond the page framework and the runs' own
// support (run/win/run_reports.h, included here): a few small
// window-object helpers.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <string>

#include "base/win/com_ptr.h"
#include "pages/run_names.h"
#include "run/win/run_reports.h"
#include "skin_api/skin_interfaces.h"
#include "ui/win/page_base2.h"

namespace zem::ui::pages {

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
