// The entries of kiv.ini, which is read once, at start-up.
#pragma once

#include <optional>
#include <string_view>

namespace kiv {

// A missing file is no error.
void kiv_config_file_load();

// The text lives as long as the runtime. "cfg_file_path" is the file that was read.
std::optional<std::string_view> kiv_config_lookup_string(std::string_view name);

// Refuses each of the file's extension lines, for no code is loaded at run time.
void kiv_load_configured_extensions();

// The warning for a module that was asked for by the configuration or by a script.
void kiv_dl_unsupported(const char* name);

}  // namespace kiv
