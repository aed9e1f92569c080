// The codes of the workers' reports (WM_SETUP_MSG, workers/setup_messages.h).
// Portable, so that the run plans (run/install_plan.h, run/removal_plan.h)
// can name them in every build.
#pragma once

#include <cstdint>

namespace zem::protocol {

// WM_SETUP_MSG codes. Delivery (P posted, S sent) as each line says.
enum SetupMsgCode : int32_t {
  kMsgPackStarted = 100,        // P packer; value 1
  kMsgPackFile = 101,           // P packer; text file name, value bytes read
  kMsgPackEnded = 102,          // P packer; value 1 success / 0 failure
  kMsgExtractStarted = 103,     // P extraction; value 1
  kMsgExtractFile = 104,        // S extraction; text file name, value 1 written / 0 failed; handled
  kMsgExtractEnded = 105,       // P extraction; value 1 success / 0 failure
  kMsgPackContentsWritten = 106,  // P packer; value 1 success / 0 failure
  kMsgRegistryWritten = 107,    // S install worker; text UI text, value step result
  kMsgRegistryRemoved = 108,    // P uninstall worker; text UI text, value 1 removed / 0 not
  kMsgDllRegistered = 109,      // S install worker / one-click page; text path or UI text
  kMsgDllUnregistered = 110,    // P uninstall worker, S one-click page; text path or UI text
  kMsgShortcutCreated = 111,    // S install worker / one-click page; text UI text
  kMsgShortcutRemoved = 112,    // P uninstall worker; text UI text, value 1 removed / 0 not
  kMsgFileRemoved = 113,        // S for a file, P for a folder (folder removal); one-click page S
  kMsgFileRemovedAlt = 114,     // S folder removal, when the caller asked for this code
};

}  // namespace zem::protocol
