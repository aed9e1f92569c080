#include "ui/named_call.h"
#include "pages/page_support.h"
#include "system/shortcut.h"
#include "workers/base_thread.h"
