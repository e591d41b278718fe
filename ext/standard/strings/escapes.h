// Backslash escapes in the manner of C.
#pragma once

#include "engine/value/string.h"

namespace kiv {

// Escapes the bytes of a character list, which may hold ranges such as "a..z". A malformed range gives a
// warning, and so can run script code.
String kiv_add_c_slashes(const String& text, const String& list);

}  // namespace kiv
