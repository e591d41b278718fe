// Session identifiers: making a new one, and finding the one that a request brought.
#pragma once

#include <optional>

#include "engine/value/string.h"

namespace kiv {

// Letters and digits, which are safe in a file name, a header and a page.
bool is_well_formed_session_id(std::string_view id);

// 32 hexadecimal digits.
String kiv_session_create_id();

enum class IdSource { cookie, query_or_form, path };

struct OfferedId {
    String id;
    IdSource source;
};

// The first well-formed identifier in the request's variables, as the script has left them.
std::optional<OfferedId> find_offered_session_id();

// True when the request came from a page that `session.referer_check` does not allow.
bool has_foreign_referer();

}  // namespace kiv
