// The umask, which a request may change but never leaves changed.
#pragma once

#include <sys/types.h>

namespace kiv {

mode_t file_creation_mask();

// The server's mask comes back when the request ends.
void kiv_change_file_creation_mask(mode_t mask);

}  // namespace kiv
