// The slips in kiv.ini and in KIVRC that nothing else would show, told once in the server's log at start-up.
#pragma once

#include <string_view>

#include "engine/core/types.h"

namespace kiv {

// Before the search: a KIVRC that names no folder holding a kiv.ini.
void kiv_config_check_search_folder(std::string_view folder);

// While the file is read: its lines, and each entry with the line of its key.
void kiv_config_note_file(std::string_view path, std::string_view source);
void kiv_config_note_entry(std::string_view key, bool has_value, Long line);

// Once every module has registered its directives, so that a name that none knows can be told. Such an entry
// stays in the table, since scripts may read it with get_cfg_var.
void kiv_config_tell_mistakes();

}  // namespace kiv
