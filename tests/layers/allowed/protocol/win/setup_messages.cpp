#include "protocol/win/setup_messages.h"
#include "base/win/trace.h"
