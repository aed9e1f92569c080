#include "system/folder_tree.h"
#include "protocol/win/setup_messages.h"
#include "config/win/ui_strings.h"
#include "base/file.h"
