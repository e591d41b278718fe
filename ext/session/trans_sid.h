// Carrying the identifier in the links and forms of the response, for a client that has sent no cookie.
#pragma once

#include <optional>

#include "engine/value/string.h"

namespace kiv {

// Opens the output level that rewrites the page, unless it is open.
void kiv_session_trans_sid_start();

// For modules that build URLs themselves. Nothing when links need not carry the identifier.
std::optional<String> kiv_session_adapt_url(std::string_view url);

}  // namespace kiv
