#include "config/install_config.h"
#include "package/package_catalog.h"
