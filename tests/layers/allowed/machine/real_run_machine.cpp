#include "machine/real_run_machine.h"
#include "run/win/run_machine.h"
#include "system/install_marker.h"
#include "workers/install.h"
