// The module "apache": the functions and directives through which scripts reach the server.
#pragma once

#include <string_view>

#include "engine/core/unit_state.h"
#include "engine/module/modules.h"

namespace kiv {

struct ApacheSettings {
    Long engine = 0;           // when 0, scripts are served as plain files
    Long last_modified = 0;    // responses carry the script's modification time and an entity tag
    Long xbithack = 0;         // HTML files that their owner may execute run as scripts
    Long child_terminate = 0;  // permits apache_child_terminate
};

inline constinit ProcessLocal<ApacheSettings> apache_settings;

extern const ModuleEntry apache_module;

// Safe mode keeps a request's credentials out of getallheaders and the information page.
bool is_withheld_header(std::string_view name);

void kiv_apache_module_info(const ModuleEntry& entry);

void fn_virtual(Call& call);
void fn_apache_lookup_uri(Call& call);

}  // namespace kiv
