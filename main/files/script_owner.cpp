// Whose script is running.
#include "main/files/script_owner.h"

#include <pwd.h>

#include "main/server_api/request_state.h"

namespace kiv {
namespace {

struct ScriptOwner {
    std::optional<ScriptStatus> status;
    String name;
};

RequestLocal<ScriptOwner> script_owner;

}  // namespace

ScriptStatus kiv_script_stat_cache() {
    std::optional<ScriptStatus>& cached = script_owner->status;
    if (cached) return *cached;
    const std::optional<struct stat> status = kiv_script_stat();
    if (!status) return {};
    return cached.emplace(ScriptStatus{status->st_uid, status->st_gid,
                                       static_cast<Long>(status->st_ino & long_max),
                                       clamp_to_long(status->st_mtime)});
}

String kiv_script_owner_name() {
    const std::int64_t uid = kiv_script_owner_uid();
    if (script_owner->name.empty() && uid >= 0) {
        if (const passwd* user = getpwuid(static_cast<uid_t>(uid))) script_owner->name = user->pw_name;
    }
    return script_owner->name;
}

}  // namespace kiv
