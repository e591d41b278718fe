// Removing HTML tags and embedded code from a text.
#pragma once

#include "engine/value/string.h"

namespace kiv {

// Keeps the tags that `allowed` lists, as in "<b><i>". Every call starts outside any tag, and the result ends
// at its first NUL.
String kiv_strip_tags(std::string_view text, std::string_view allowed);

}  // namespace kiv
