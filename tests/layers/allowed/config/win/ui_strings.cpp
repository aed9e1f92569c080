#include "config/win/ui_strings.h"
#include "config/string_table_file.h"
#include "base/win/trace.h"
