#include "protocol/win/setup_messages.h"
#include "workers/base_thread.h"
#include "workers/uninstall.h"
