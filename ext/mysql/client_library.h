// The client library of the mysql module, opened at its first call.
#pragma once

#include "platform/deferred_library.h"

namespace kiv {

extern DeferredLibrary mariadb_library;

}  // namespace kiv
