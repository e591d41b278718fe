#include "main/runtime.h"

#include <algorithm>
#include <clocale>

#include "engine/core/engine.h"
#include "engine/module/constants.h"
#include "engine/module/directives.h"
#include "engine/module/functions.h"
#include "main/build_settings.h"
#include "main/config/config_mistakes.h"
#include "main/config/config_table.h"
#include "main/core_settings.h"
#include "main/engine_callbacks.h"
#include "main/output/buffering.h"
#include "main/output/output.h"
#include "main/request/request_arrays.h"
#include "main/tokens.h"
#include "main/version.h"
#include "platform/system_identity.h"

namespace kiv {
namespace {

constinit bool initialized = false;

void register_constants() {
    const std::initializer_list<std::pair<const char*, const char*>> constants = {
        {"KIV_VERSION", kiv_version},
        {"KIV_OS", operating_system},
        {"KIV_SAPI", server_module->name()},
        {"DEFAULT_INCLUDE_PATH", default_include_path},
        {"TARQ_INSTALL_DIR", ""},
        {"TARQ_EXTENSION_DIR", default_extension_dir},
        {"KIV_EXTENSION_DIR", default_extension_dir},
        {"KIV_BINDIR", "/usr/local/bin"},
        {"KIV_LIBDIR", "/usr/local/lib/kiv"},
        {"KIV_DATADIR", "/usr/local/share/kiv"},
        {"KIV_SYSCONFDIR", "/usr/local/etc"},
        {"KIV_LOCALSTATEDIR", "/usr/local/var"},
        {"KIV_CONFIG_FILE_PATH", default_config_file_path},
    };
    for (const auto& [name, value] : constants) vorn_register_string_constant(name, value);
    kiv_output_define_constants();
}

bool start_module(const ModuleEntry* module) {
    return module == nullptr || vorn_startup_module(*module) == Status::ok;
}

void kiv_disable_listed_functions() {
    for_each_token(vorn_ini_get_string("disable_functions").value_or(""), ", ", vorn_disable_function);
}

bool start_modules(std::span<const ModuleEntry* const> builtin_modules, const ModuleEntry* own_module) {
    if (!std::ranges::all_of(builtin_modules, start_module)) {
        kiv_output_write("Unable to start builtin modules\n");
        return false;
    }
    kiv_config_tell_mistakes();
    kiv_load_configured_extensions();
    kiv_disable_listed_functions();
    return start_module(own_module);
}

}  // namespace

Status kiv_runtime_startup(ServerModule& server, std::span<const ModuleEntry* const> builtin_modules,
                           const ModuleEntry* own_module) {
    if (initialized) return Status::ok;
    server_module = &server;
    vorn_startup(kiv_engine_callbacks());
    std::setlocale(LC_CTYPE, "");
    kiv_config_file_load();
    kiv_register_core_directives();
    kiv_register_auto_globals();
    register_constants();
    initialized = start_modules(builtin_modules, own_module);

    // Start-up has used request memory for its temporaries.
    vorn_release_request();
    return initialized ? Status::ok : Status::failed;
}

void kiv_runtime_shutdown() {
    if (std::exchange(initialized, false)) vorn_shutdown();
}

bool kiv_runtime_is_initialized() {
    return initialized;
}

}  // namespace kiv
