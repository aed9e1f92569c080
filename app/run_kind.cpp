/*
 * Sorts a run into one of three kinds; a switch counts only together with mode "0".
 */
#include "app/run_kind.h"

namespace zem::app {

RunKind ChooseRunKind(int32_t no_show, int32_t usb_phone, const std::wstring& install_mode) {
  if ((no_show || usb_phone) && install_mode == L"0") return RunKind::kSilentFull;
  if (install_mode == L"1") return RunKind::kSilentIncremental;
  return RunKind::kNormal;
}

}  // namespace zem::app
