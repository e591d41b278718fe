// Base64, without line breaks.
#pragma once

#include <optional>

#include "engine/value/string.h"

namespace kiv {

String kiv_base64_encode(std::string_view bytes);

// Ends at the first NUL or "=", reads a blank as "+" and skips every other stray byte. Fails only for a "="
// that comes after fewer than two characters of a unit.
std::optional<String> kiv_base64_decode(std::string_view text);

}  // namespace kiv
