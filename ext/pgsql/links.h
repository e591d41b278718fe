// How the pgsql module's functions come by their link (an argument, or the default link) and by their other
// resources.
#pragma once

#include "engine/module/call.h"
#include "engine/module/default_resource.h"
#include "engine/module/parse_args.h"
#include "ext/pgsql/resources.h"

namespace kiv {

// The last link opened or reused in the request, which functions without a link argument use.
extern DefaultResource<PgsqlLink> pgsql_default_link;

// The link at `position` when the call has one, else the default link. Empty after the warnings, with the
// call's result still null.
Resource<PgsqlLink> pgsql_link_argument(Call& call, size_t position);

// The only argument, which these functions read with the argument parser and whose messages they give. Empty
// after them; a resource of another type leaves the call's result null, not false as the parser's own lookup
// would.
template <class T>
Resource<T> pgsql_parsed_resource(Call& call) {
    ValueRef argument;
    if (vorn_parse_args(call, "r", argument) != Status::ok) return {};
    return call.resource<T>(0);
}

// libpq takes a statement as a C string, so it would run what comes before a NUL byte, without a condition
// that the script added after outside input. Such a statement is refused as a failed one: the warning, false.
bool pgsql_refuses_statement(Call& call, std::string_view statement);

}  // namespace kiv
