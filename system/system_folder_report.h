// Reads what this Windows reports about its folders for this process, as
// the bitness rules of base/system_folder_rules.h take it: the known
// Program Files folders, the 64-bit registry view's Program Files values,
// and the system folders. Values that cannot be read stay empty.
//
// Threads: any; COM is not needed (SHGetKnownFolderPath).
#pragma once

#include "base/system_folder_rules.h"

namespace zem::system {

SystemFolderReport ReadSystemFolderReport();

}  // namespace zem::system
