// What the rest of the odbc module asks of its links.
#pragma once

#include "engine/core/types.h"

namespace kiv {

// The persistent links of the process, and the others of the request together with them.
Long odbc_persistent_count();
Long odbc_link_count();

}  // namespace kiv
