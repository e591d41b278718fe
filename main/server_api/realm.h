// Safe mode's tag on authentication realms, which keeps one user's scripts from asking for the credentials of
// another's realm.
#pragma once

#include <cstdint>

#include "engine/value/string.h"

namespace kiv {

// The value of a WWW-Authenticate header with "-uid" behind its realm. One without a realm gets the uid as
// one.
String kiv_tag_realm(std::string_view challenge, std::int64_t uid);

}  // namespace kiv
