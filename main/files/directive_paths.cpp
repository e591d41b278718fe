// Directives that name a file or a folder, such as error_log: which of their values a script may set.
#include "main/files/directive_paths.h"

#include "main/server_api/request_state.h"

namespace kiv {

bool kiv_directive_value_is_trusted(std::string_view directive, IniValue value, IniStage stage) {
    return stage != IniStage::runtime || value == vorn_ini_find(directive)->master_value();
}

std::optional<Path> kiv_admit_script_path(std::string_view name, OwnerCheck check) {
    if (name.starts_with('/')) return kiv_admit_path(Path(name), check);
    const std::optional<std::string> directory =
        request_state->during_request_startup
            ? std::string(directory_part(request_state->info.translated_path))
            : current_directory();
    if (!directory) return std::nullopt;
    return kiv_admit_path(Path(*directory + '/' + std::string(name)), check);
}

}  // namespace kiv
