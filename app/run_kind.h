// The kind of run the switches and the install mode make. Portable.
#pragma once

#include <cstdint>
#include <string>

namespace zem::app {

enum class RunKind {
  kSilentFull,         // NOSHOW or UsbPhone, and mode "0"
  kSilentIncremental,  // otherwise mode "1", whatever the switches
  kNormal,             // anything else (mode "0" without switches, mode "2", ...)
};

RunKind ChooseRunKind(int32_t no_show, int32_t usb_phone, const std::wstring& install_mode);

}  // namespace zem::app
