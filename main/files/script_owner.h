// Whose script is running. The primary script is looked at once in a request.
#pragma once

#include <cstdint>

#include "engine/value/string.h"

namespace kiv {

// Each is -1 when the script has no status.
struct ScriptStatus {
    std::int64_t uid = -1;
    std::int64_t gid = -1;
    Long inode = -1;
    Long modified = -1;
};

ScriptStatus kiv_script_stat_cache();

inline std::int64_t kiv_script_owner_uid() {
    return kiv_script_stat_cache().uid;
}

inline std::int64_t kiv_script_owner_gid() {
    return kiv_script_stat_cache().gid;
}

// Empty when unknown.
String kiv_script_owner_name();

}  // namespace kiv
