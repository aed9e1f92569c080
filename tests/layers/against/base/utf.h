#include "package/package_catalog.h"
#include "tests/win/common/wait_for.h"
