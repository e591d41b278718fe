// The driver manager of the odbc module, opened at its first call.
#pragma once

#include "platform/deferred_library.h"

namespace kiv {

extern DeferredLibrary odbc_library;

}  // namespace kiv
