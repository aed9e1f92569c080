#include "ui/win/page_base2.h"
#include "pages/setup_guide.h"
