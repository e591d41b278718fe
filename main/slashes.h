// Quoting with backslashes or, under `magic_quotes_sybase`, by doubling single quotes.
#pragma once

#include "engine/value/string.h"

namespace kiv {

// Both return the very text when there is nothing to change.
String kiv_add_slashes(String text);
String kiv_strip_slashes(String text);

}  // namespace kiv
