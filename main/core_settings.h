// The runtime's own directives, and the record that they write: `core_settings->safe_mode`.
#pragma once

#include <string>

#include "engine/core/types.h"
#include "engine/core/unit_state.h"

namespace kiv {

// A text directive without a value reads as the empty text.
struct CoreSettings {
    // Error display and logging
    bool display_errors = false;
    bool display_startup_errors = false;
    bool log_errors = false;
    bool html_errors = false;
    bool xmlrpc_errors = false;
    bool track_errors = false;
    Long xmlrpc_error_number = 0;
    std::string error_prepend_string;
    std::string error_append_string;

    // Request input
    bool magic_quotes_gpc = false;
    bool magic_quotes_runtime = false;
    bool magic_quotes_runtime_at_start = false;  // what each request starts with: see starting_flag
    bool magic_quotes_sybase = false;
    bool register_globals = false;
    bool register_argc_argv = false;
    bool always_populate_raw_post_data = false;
    bool file_uploads = false;
    Long post_max_size = 0;
    Long upload_max_filesize = 0;
    std::string upload_tmp_dir;
    std::string gpc_order;
    std::string variables_order;
    std::string arg_separator_input;
    std::string arg_separator_output;

    // Output and response
    bool implicit_flush = false;
    bool expose_kiv = false;
    bool ignore_user_abort = false;
    bool ignore_user_abort_at_start = false;
    Long output_buffering = 0;
    std::string output_handler;
    std::string default_mimetype;
    std::string default_charset;

    // Safe mode, paths and files
    bool safe_mode = false;
    bool safe_mode_gid = false;
    bool sql_safe_mode = false;
    bool allow_url_fopen = false;
    bool enable_dl = false;
    std::string safe_mode_include_dir;
    std::string safe_mode_exec_dir;
    std::string open_basedir;
    std::string include_path;
    std::string doc_root;
    std::string user_dir;
    std::string extension_dir;
    std::string auto_prepend_file;
    std::string auto_append_file;

    // Scripting
    bool y2k_compliance = false;
    std::string unserialize_callback_func;
};

inline constinit ProcessLocal<CoreSettings> core_settings;

void kiv_register_core_directives();

}  // namespace kiv
