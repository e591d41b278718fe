#include "main/server_api/request_state.h"

#include "main/server_api/server_module.h"
#include "platform/path.h"

namespace kiv {

std::optional<struct stat> kiv_script_stat() {
    struct stat status {};
    if (stat(Path(request_state->info.translated_path).c_str(), &status) != 0) return std::nullopt;
    return status;
}

std::optional<std::string_view> kiv_server_getenv(std::string_view name) {
    return request_state->active ? server_module->environment_value(name) : std::nullopt;
}

}  // namespace kiv
