#include "system/shortcut.h"
#include "ui/win/page_base2.h"
