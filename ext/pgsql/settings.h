// What the pgsql module's directives set, and what a request knows of its links and of the server's types.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/unit_state.h"
#include "engine/value/string.h"

namespace kiv {

class PgsqlConnection;

// The limits as vorn_link_limit_reached reads them: -1 is none, and any other negative one refuses every
// connect.
struct PgsqlSettings {
    bool allow_persistent = true;  // off makes persistent connects ordinary ones
    Long max_persistent = -1;
    Long max_links = -1;
    bool auto_reset_persistent = false;  // on probes a persistent link at each reuse
};

inline ProcessLocal<PgsqlSettings> pgsql_settings;

// Keys and cache entries take no ids: a stale id in the map shows on lookup, since ids are never reused.
struct PgsqlRequest {
    std::map<std::uint32_t, String> type_names;            // by type OID, shared by every link
    std::vector<std::shared_ptr<PgsqlConnection>> traced;  // untraced before the trace streams close
};

inline RequestLocal<PgsqlRequest> pgsql_request;

// The persistent links of the process and the others of the request together.
Long pgsql_link_count();
Long pgsql_persistent_count();

}  // namespace kiv
