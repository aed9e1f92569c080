#include "pages/setup_pages.h"
#include "tests/win/common/wait_for.h"
