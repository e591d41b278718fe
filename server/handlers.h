// The content handlers: scripts, highlighted source, and executable HTML files.
#pragma once

#include "server/apache.h"

namespace kiv {

// No bailout leaves this, and no request leaves anything behind for the next.
int kiv_apache_handler(request_rec* request);

}  // namespace kiv
