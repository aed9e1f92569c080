// Linked into every Windows test program: the runner's start marker is made
// as the program loads, before GoogleTest's main prints anything.
#include "tests/win/common/start_marker.h"

namespace {

const bool g_marked = (zem::test::MarkStarted(), true);

}  // namespace
