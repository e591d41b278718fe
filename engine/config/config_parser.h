// The syntax of kiv.ini, which parse_ini_file and the browser-capabilities file share.
#pragma once

#include <functional>
#include <optional>

#include "engine/core/host.h"

namespace kiv {

enum class ConfigItem { entry, section };

// Gets each item in the order of the file. A section, and a key that stands alone, have no value. The line is
// the one that holds an entry's key; that of a section counts the line break that ends the section.
using ConfigParserCallback =
    std::function<void(ConfigItem kind, const String& key, const std::optional<String>& value, Long line)>;

// At start-up there is no output yet to show a warning in.
enum class ConfigErrors { as_warning, to_standard_error };

// Stops at the first syntax error; the items before it have been delivered.
// Messages name the file by `name`.
Status vorn_config_parse_file(const String& name, const String& source, ConfigErrors errors,
                              const ConfigParserCallback& callback);

}  // namespace kiv
