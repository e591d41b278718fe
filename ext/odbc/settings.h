// What the odbc module's directives set, and what a request knows of its links and results.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/unit_state.h"

namespace kiv {

// The limits as vorn_link_limit_reached reads them: -1 is none.
struct OdbcSettings {
    Long allow_persistent = 1;  // 0 or less makes persistent connects ordinary ones
    Long check_persistent = 1;  // probe a persistent link before a request reuses it
    Long max_persistent = -1;
    Long max_links = -1;
    Long default_lrl = 4096;   // what new results take as their long-read length
    Long default_binmode = 1;  // and as their binary mode
    // Set when a script changed the two defaults, which last for its request alone. Otherwise they hold the
    // directives' values, since the directives' handlers store every change of them.
    bool defaults_changed_by_script = false;
    // Shown on the information page; connects always name their data source, user and password.
    std::optional<std::string> default_db;
    std::optional<std::string> default_user;
    std::optional<std::string> default_password;
};

inline ProcessLocal<OdbcSettings> odbc_settings;

struct OdbcRequest {
    // The last error that the module reported, for odbc_error and odbc_errormsg without a link.
    std::string last_state;
    std::string last_message;
    std::vector<Long> ids;  // every link and result id made, in order
};

inline RequestLocal<OdbcRequest> odbc_request;

}  // namespace kiv
