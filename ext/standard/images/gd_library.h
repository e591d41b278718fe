// libgd, which the gd module draws with and the pdf module reads GIF files through, opened at its first call.
// What it reports by itself goes to the error log, never to the script.
#pragma once

#include "platform/deferred_library.h"

namespace kiv {

extern DeferredLibrary gd_library;

}  // namespace kiv
