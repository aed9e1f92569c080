#include "skin_engine/skin_view.h"
#include "skin_api/skin_interfaces.h"
#include "config/install_config.h"
