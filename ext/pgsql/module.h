// The pgsql module: links to PostgreSQL servers, statements and their results, large objects and COPY.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry pgsql_module;

}  // namespace kiv
