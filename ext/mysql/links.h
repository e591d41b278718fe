// How the mysql module's functions come by their link: an argument, the default link, or a connect on demand.
#pragma once

#include <memory>
#include <string>

#include "engine/module/call.h"
#include "ext/mysql/result.h"

namespace kiv {

// What mysql_connect and mysql_pconnect return: a link, false, or null after a wrong count.
Value mysql_connect(Call& call, bool persistent);

// The link named by the argument at `position` when there is one, else the default link, which functions
// that may connect open with the default settings when the request has none yet. Empty after a warning.
enum class OnDemand { connect, refuse };
Resource<MysqlLink> mysql_link_argument(Call& call, size_t position, OnDemand on_demand);

// The link that functions without a link argument use. The default link holds an id count of its own.
void mysql_set_default_link(Long id);
void mysql_clear_default_link();
Long mysql_default_link_id();
Resource<MysqlLink> mysql_default_link();

// The persistent links of the process, under keys that name the server and the login.
std::shared_ptr<MysqlConnection> mysql_find_persistent(const std::string& key);
void mysql_add_persistent(const std::string& key, std::shared_ptr<MysqlConnection> connection);
void mysql_remove_persistent(const std::string& key);
Long mysql_persistent_count();

// What the request's end does to each of them: undoes what the request left open.
void mysql_roll_back_persistent();

}  // namespace kiv
