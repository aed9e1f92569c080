// The product's names (base/product_names.h), as the system layer's code
// names them.
#pragma once

#include "base/product_names.h"

namespace zem::system {

using namespace ::zem::product;

}  // namespace zem::system
