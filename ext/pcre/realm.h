// Safe mode's tag on the realms of a WWW-Authenticate value, which the runtime asks this module for.
#pragma once

#include <cstdint>

#include "engine/value/string.h"

namespace kiv {

// "-uid" behind every quoted realm, or when there is none behind the first unquoted one, which takes the rest
// of the value with it. Blanks may stand round the '='. The value as it stands when it has no realm to tag.
String kiv_pcre_tag_realms(const String& challenge, std::int64_t uid);

}  // namespace kiv
