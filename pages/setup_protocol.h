// CEDSetupProtocl (2410, layout "CEDSetupProrocl"): the agreement text
// (UI string 692) in the read-only box 7001, filled when the window object
// is attached, Tahoma 9 pt black, caret at the start. Closed by the
// engine's own means.
//
// Threads: user-interface thread only.
#pragma once

#include "ui/win/page_base2.h"

namespace zem::ui::pages {

class CEDSetupProtocl : public page_base2 {
 public:
  static constexpr int kPageId = 2410;
  static constexpr wchar_t kLayout[] = L"CEDSetupProrocl";
  static constexpr int kAgreementBox = 7001;

  void OnAttach() override;
  // The character format the agreement text is inserted with.
  static SkinCharFormat AgreementFormat();
};

}  // namespace zem::ui::pages
