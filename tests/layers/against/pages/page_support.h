#include "ui/win/page_base2.h"
#include "app/install_app.h"
