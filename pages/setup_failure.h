// CEDSetupFailure (2408; no page of the installer opens it): 5010 ends the
// prompt with 1 and asks the main dialog to close (quit reason 0).
//
// Threads: user-interface thread only.
#pragma once

#include "pages/run_names.h"
#include "run/win/run_session.h"
#include "ui/win/page_base2.h"

namespace zem::ui::pages {

class CEDSetupFailure : public page_base2 {
 public:
  static constexpr int kPageId = 2408;
  static constexpr int kOkButton = 5010;

  explicit CEDSetupFailure(RunSession& session) : session_(session) {}

  HRESULT STDMETHODCALLTYPE OnEvent(int control_id, int event_code, void* param) override;
  void OnAttach() override;
  void OnBtnOK();

 private:
  RunSession& session_;
};

}  // namespace zem::ui::pages
