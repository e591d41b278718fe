// What libgd reports by itself goes to the error log, never to the script.
#pragma once

namespace kiv {

// For start-up: libgd would otherwise write to standard error.
void kiv_gd_route_library_errors();

}  // namespace kiv
