// How the mysql module's functions come by their link: an argument, the default link, or a connect on demand.
#pragma once

#include "engine/module/call.h"
#include "engine/module/default_resource.h"
#include "ext/mysql/result.h"

namespace kiv {

// What mysql_connect and mysql_pconnect return: a link, false, or null after a wrong count.
Value mysql_connect(Call& call, bool persistent);

// The link named by the argument at `position` when there is one, else the default link, which functions
// that may connect open with the default settings when the request has none yet. Empty after a warning.
enum class OnDemand { connect, refuse };
Resource<MysqlLink> mysql_link_argument(Call& call, size_t position, OnDemand on_demand);

// The last link opened or reused in the request, which functions without a link argument use.
extern DefaultResource<MysqlLink> mysql_default_link;

// The persistent links of the process.
Long mysql_persistent_count();

}  // namespace kiv
