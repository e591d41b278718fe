// Open databases, and the ids that scripts know them by.
#pragma once

#include <memory>

#include "engine/module/call.h"
#include "ext/dba/handlers.h"

namespace kiv {

// One open file. A persistent one is shared by the engine's pool and by the ids that requests got for it, so
// its walk over the keys goes on from one request to the next.
struct DbaDatabase {
    std::unique_ptr<DbaFile> file;
    DbaMode mode;
};

// The database that the integer at `position` names. Null, and the result false, after the warning.
std::shared_ptr<DbaDatabase> dba_database_argument(Call& call, size_t position);

}  // namespace kiv
