// CEDSetupCancel (2407, "CEDSetupCancel"): 4010 ends with 6, 4011 with 7.
//
// Threads: user-interface thread only.
#pragma once

#include "ui/win/page_base2.h"

namespace zem::ui::pages {

class CEDSetupCancel : public page_base2 {
 public:
  static constexpr int kPageId = 2407;
  static constexpr wchar_t kLayout[] = L"CEDSetupCancel";
  static constexpr int kConfirmButton = 4010;
  static constexpr int kDeclineButton = 4011;

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  void OnAttach() override;
};

}  // namespace zem::ui::pages
