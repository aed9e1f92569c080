#include "workers/base_thread.h"
