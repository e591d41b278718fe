// What the mysql module's directives set, and what a request knows of its links.
#pragma once

#include <optional>
#include <string>

#include "engine/core/unit_state.h"
#include "engine/value/string.h"

namespace kiv {

// The limits as vorn_link_limit_reached reads them: -1 is none.
struct MysqlSettings {
    Long allow_persistent = 1;  // 0 makes persistent connects ordinary ones
    Long max_persistent = -1;
    Long max_links = -1;
    Long default_port = 0;
    std::optional<std::string> default_host;
    std::optional<std::string> default_user;
    std::optional<std::string> default_password;
    std::optional<std::string> default_socket;
};

inline ProcessLocal<MysqlSettings> mysql_settings;

// The last failed connect of the request, for mysql_error and mysql_errno without a link.
struct MysqlRequest {
    std::optional<String> connect_error;
    Long connect_errno = 0;
};

inline RequestLocal<MysqlRequest> mysql_request;

// The persistent links of the process and the others of the request together.
Long mysql_link_count();

}  // namespace kiv
