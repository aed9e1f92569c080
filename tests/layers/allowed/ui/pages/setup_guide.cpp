#include "ui/pages/setup_guide.h"
#include "ui/win/page_base2.h"
#include "workers/setup_messages.h"
