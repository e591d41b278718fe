// Holds a response's body to the length that its headers announce.
#pragma once

#include "server/apache.h"

namespace kiv {

inline constexpr const char* body_length_filter_name = "KIV_BODY_LENGTH";

void kiv_apache_register_body_length_filter();

// Before the first byte of the response leaves the handler. Covers what sub-requests add to the body.
void kiv_apache_hold_body_to_length(request_rec& request);

}  // namespace kiv
