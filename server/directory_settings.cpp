// kiv_value and its three siblings: directives of the runtime that are set in Apache's configuration.
#include "server/directory_settings.h"

#include "engine/core/ascii.h"
#include "engine/module/directives.h"

namespace kiv {
namespace {

// The texts live in the pool of their section.
struct DirectorySetting {
    std::string_view name;
    std::string_view value;
    // Set by the directive, not by the value: system for the two admin directives, per_directory
    // for the others. It decides who wins in a merge and goes along to vorn_ini_alter.
    IniAccess access;
};

// A section's configuration, which Apache passes around untyped.
class SettingList {
public:
    explicit SettingList(void* config) : array_(static_cast<apr_array_header_t*>(config)) {}

    std::span<DirectorySetting> settings() const { return elements_of<DirectorySetting>(array_); }
    void* copy(apr_pool_t* pool) const { return apr_array_copy(pool, array_); }
    // apr_array_push gives raw memory, so the setting is constructed in place. The push may move
    // the elements, after which pointers from find and spans from settings no longer refer to the
    // list.
    void append(const DirectorySetting& setting) { ::new (apr_array_push(array_)) DirectorySetting(setting); }

    // Names are compared exactly, case included. The result points into the list, so that a caller
    // can overwrite the entry where it stands.
    DirectorySetting* find(std::string_view name) const {
        const auto found = std::ranges::find(settings(), name, &DirectorySetting::name);
        return found == settings().end() ? nullptr : &*found;
    }

private:
    apr_array_header_t* array_;
};

// Keeps one entry for each name in a section: a repeated directive overwrites the earlier value
// and access together. Names and values are not checked here, and the null result tells Apache
// that the directive was accepted.
template <IniAccess access>
const char* kiv_apache_directive_store(cmd_parms* command, void* config, const char* name,
                                       const char* value) {
    const DirectorySetting setting{pool_copy(command->pool, name),
                                   pool_copy(command->pool, ascii::equal_nocase(value, "none") ? "" : value),
                                   access};
    SettingList list(config);
    if (DirectorySetting* const earlier = list.find(name)) {
        *earlier = setting;
    } else {
        list.append(setting);
    }
    return nullptr;
}

// Only "On" is true; "1" and "yes" are not.
template <IniAccess access>
const char* store_flag(cmd_parms* command, void* config, const char* name, const char* value) {
    return kiv_apache_directive_store<access>(command, config, name,
                                              ascii::equal_nocase(value, "On") ? "1" : "0");
}

constexpr int wherever_options_are = OR_OPTIONS;
// Without any OR_ flag, Apache refuses the admin directives in .htaccess files.
constexpr int server_configuration_only = ACCESS_CONF | RSRC_CONF;

}  // namespace

// The empty record at the end is how Apache finds the end of the table.
const command_rec kiv_apache_commands[] = {
    AP_INIT_TAKE2("kiv_value", kiv_apache_directive_store<IniAccess::per_directory>, nullptr,
                  wherever_options_are, "Kiv Value Modifier"),
    AP_INIT_TAKE2("kiv_flag", store_flag<IniAccess::per_directory>, nullptr, wherever_options_are,
                  "Kiv Flag Modifier"),
    AP_INIT_TAKE2("kiv_admin_value", kiv_apache_directive_store<IniAccess::system>, nullptr,
                  server_configuration_only, "Kiv Value Modifier (Admin)"),
    AP_INIT_TAKE2("kiv_admin_flag", store_flag<IniAccess::system>, nullptr, server_configuration_only,
                  "Kiv Flag Modifier (Admin)"),
    {},
};

void* kiv_apache_create_directory_config(apr_pool_t* pool, char* /*directory*/) {
    return apr_array_make(pool, 0, sizeof(DirectorySetting));
}

// The inner section wins, except that it cannot override an outer admin setting with an ordinary one.
void* kiv_apache_merge_directory_config(apr_pool_t* pool, void* outer, void* inner) {
    // Starting from the inner list leaves only the outer one to walk. With memory_limit set to 8M
    // by an outer kiv_admin_value and to 64M by an inner kiv_value, the result is 8M; had both
    // been admin settings, 64M would stay.
    void* const config = SettingList(inner).copy(pool);
    SettingList merged(config);
    for (const DirectorySetting& inherited : SettingList(outer).settings()) {
        DirectorySetting* const own = merged.find(inherited.name);
        if (own == nullptr) {
            merged.append(inherited);
        } else if (inherited.access == IniAccess::system && own->access != IniAccess::system) {
            *own = inherited;
        }
    }
    return config;
}

void kiv_apache_apply_settings(const request_rec& request) {
    void* const config = ap_get_module_config(request.per_dir_config, &kiv4_module);
    if (config == nullptr) return;
    for (const DirectorySetting& setting : SettingList(config).settings()) {
        vorn_ini_alter(setting.name, setting.value, setting.access, IniStage::activate);
    }
}

}  // namespace kiv
