// Safe mode's tag on authentication realms, which keeps one user's scripts from asking for the credentials of
// another's realm.
#pragma once

#include <cstdint>

#include "engine/value/string.h"

namespace kiv {

// The value of a WWW-Authenticate header with "-uid" behind its realm, as the pcre module puts it there; as
// it stands without that module. One that names no realm gets the uid as one.
String kiv_tag_realm(std::string_view challenge, std::int64_t uid);

}  // namespace kiv
