// Replacing texts within a string.
#pragma once

#include "engine/value/string.h"

namespace kiv {

// Replaces every occurrence, from left to right. The same String when there is none or `search` is empty.
String kiv_replace_text(const String& text, std::string_view search, std::string_view replacement);

}  // namespace kiv
