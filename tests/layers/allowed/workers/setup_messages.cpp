#include "workers/setup_messages.h"
#include "base/win/trace.h"
