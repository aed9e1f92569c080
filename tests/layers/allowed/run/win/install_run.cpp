#include "run/win/install_run.h"
#include "run/install_plan.h"
#include "config/install_config.h"
#include "protocol/win/setup_messages.h"
