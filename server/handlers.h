// The content handlers: scripts, highlighted source, and executable HTML files.
#pragma once

#include "server/apache.h"

namespace kiv {

// After every module has registered its filters, at each reading of the configuration.
void kiv_apache_find_filters();

// No bailout leaves this, and no request leaves anything behind for the next.
int kiv_apache_handler(request_rec* request);

}  // namespace kiv
