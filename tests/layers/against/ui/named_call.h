#include "ui/win/page_base2.h"
#include "ui/pages/setup_guide.h"
