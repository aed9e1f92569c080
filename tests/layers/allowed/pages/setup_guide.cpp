#include "pages/setup_guide.h"
#include "run/win/install_run.h"
#include "ui/win/page_base2.h"
#include "protocol/win/setup_messages.h"
