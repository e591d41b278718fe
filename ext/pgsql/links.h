// How the pgsql module's functions come by their link: an argument, or the default link.
#pragma once

#include "engine/module/call.h"
#include "engine/module/default_resource.h"
#include "ext/pgsql/resources.h"

namespace kiv {

// The last link opened or reused in the request, which functions without a link argument use.
extern DefaultResource<PgsqlLink> pgsql_default_link;

// The link at `position` when the call has one, else the default link. Empty after the warnings, with the
// call's result still null.
Resource<PgsqlLink> pgsql_link_argument(Call& call, size_t position);

}  // namespace kiv
