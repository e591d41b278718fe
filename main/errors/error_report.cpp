/*
 * Decides what happens to an error: a log line, output for the client, a script variable, or the
 * end of the script or process. Small predicates combine the level, the settings and how far the
 * runtime has started, and both public functions are built on them. Logging comes before display,
 * and both come before the bailout or exit, because nothing after those would run.
 */
#include "main/errors/error_report.h"

#include <cstdlib>

#include "engine/core/bailout.h"
#include "engine/executor/execution.h"
#include "main/core_settings.h"
#include "main/errors/error_log.h"
#include "main/files/open.h"
#include "main/output/buffering.h"
#include "main/output/output.h"
#include "main/runtime.h"
#include "main/server_api/request_state.h"

namespace kiv {
namespace {

constexpr size_t longest_message = 1022;
constexpr size_t longest_log_line = 1023;
constexpr int failed_startup_exit_status = -2;

// A parse error is not in this set, so reporting one does not end the script here.
bool is_fatal(Level level) {
    return level == Level::error || level == Level::core_error || level == Level::compile_error ||
           level == Level::user_error;
}

const char* type_name(Level level) {
    switch (level) {
        case Level::error:
        case Level::core_error:
        case Level::compile_error:
        case Level::user_error: return "Fatal error";
        case Level::warning:
        case Level::core_warning:
        case Level::compile_warning:
        case Level::user_warning: return "Warning";
        case Level::parse: return "Parse error";
        case Level::notice:
        case Level::user_notice: return "Notice";
    }
    return "Unknown error";
}

// Core errors and core warnings are reported even when the script's mask is 0.
bool passes_mask(Level level) {
    return (engine_settings.error_reporting & level_bit(level)) != 0 || level == Level::core_error ||
           level == Level::core_warning;
}

// Before the runtime is initialized nothing can be displayed, so errors are logged then even with
// log_errors off.
bool logs_errors() {
    return core_settings->log_errors || !kiv_runtime_is_initialized();
}

bool displays_errors() {
    return core_settings->display_errors && kiv_runtime_is_initialized() &&
           (!request_state->during_request_startup || core_settings->display_startup_errors);
}

bool tracks_errors() {
    return core_settings->track_errors && request_state->active;
}

void log_error(const char* type, const char* message, SourceLocation where) {
    const String line = String::format("Kiv %s:  %s in %s on line %d", type, message, where.file, where.line);
    // The cut is made on the finished line, so a long message pushes out the location. With "Kiv
    // Warning:  " taking 14 characters, a message of 1022 keeps its first 1009 and loses the file
    // and line number.
    kiv_log_error_line(line.view().substr(0, longest_log_line));
}

// Takes a copy, because an output handler can change the directive while it is being written.
void write_decoration(const String& text) {
    if (!text.empty()) kiv_output_write(text);
}

// No form escapes the message.
void display_error(const char* type, const char* message, SourceLocation where) {
    const CoreSettings& settings = *core_settings;
    write_decoration(settings.error_prepend_string);
    if (settings.xmlrpc_errors) {
        kiv_output_printf(
            "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>"
            "<member><name>faultCode</name><value><int>%d</int></value></member>"
            "<member><name>faultString</name><value><string>%s:%s in %s on line %d</string></value></member>"
            "</struct></value></fault></methodResponse>",
            settings.xmlrpc_error_number, type, message, where.file, where.line);
    } else if (settings.html_errors) {
        kiv_output_printf("<br />\n<b>%s</b>:  %s in <b>%s</b> on line <b>%d</b><br />\n", type, message,
                          where.file, where.line);
    } else {
        kiv_output_printf("\n%s: %s in %s on line %d\n", type, message, where.file, where.line);
    }
    write_decoration(settings.error_append_string);
}

}  // namespace

void kiv_error_report(Level level, SourceLocation where, const String& message) {
    const String text = message.substr(0, longest_message);
    const bool ends_script = is_fatal(level) && kiv_runtime_is_initialized();
    // This has to come before the display below, which writes through the output layer.
    if (ends_script) kiv_output_abandon_handler();
    if (passes_mask(level)) {
        const String file = kiv_url_mask_password(where.file);  // an included URL is its code's file name
        where.file = file.c_str();
        if (logs_errors()) log_error(type_name(level), text.c_str(), where);
        if (displays_errors()) display_error(type_name(level), text.c_str(), where);
    }
    if (ends_script) vorn_bailout();
    // Reached only before the runtime is initialized, since otherwise the bailout has already been
    // taken. A POSIX system shows the status -2 as 254. Other fatal levels return to the caller at
    // this stage.
    if (level == Level::core_error) std::exit(failed_startup_exit_status);
    // The mask plays no part here: the script can read the message even when it was neither logged
    // nor displayed.
    if (tracks_errors()) vorn_active_symbol_table().set("kiv_errormsg", text);
}

// This must stay in step with kiv_error_report: a new effect there needs a new term here, or
// callers that ask first will drop the error.
bool kiv_error_has_effect(Level level) {
    return is_fatal(level) || tracks_errors() || (passes_mask(level) && (displays_errors() || logs_errors()));
}

}  // namespace kiv
