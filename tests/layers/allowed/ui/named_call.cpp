#include "ui/named_call.h"
#include "base/utf.h"
