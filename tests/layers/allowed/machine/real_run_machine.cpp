#include "machine/real_run_machine.h"
#include "system/install_marker.h"
#include "workers/install.h"
#include "ui/pages/run_machine.h"
