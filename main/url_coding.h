// Percent-encoding. The plain pair writes a blank as "+", as forms do; the raw pair does not.
#pragma once

#include "engine/value/string.h"

namespace kiv {

String kiv_url_encode(std::string_view text);
String kiv_raw_url_encode(std::string_view text);

// A "%" that two hexadecimal digits do not follow is kept.
String kiv_url_decode(std::string_view text);
String kiv_raw_url_decode(std::string_view text);

}  // namespace kiv
