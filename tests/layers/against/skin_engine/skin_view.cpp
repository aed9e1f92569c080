#include "ui/win/page_base2.h"
