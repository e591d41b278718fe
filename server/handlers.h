// The content handlers: scripts, highlighted source, and executable HTML files.
#pragma once

#include "server/apache.h"

namespace kiv {

// Once in each server process, before its first request.
void kiv_apache_handlers_init();

// No bailout leaves this, and no request leaves anything behind for the next.
int kiv_apache_handler(request_rec* request);

}  // namespace kiv
