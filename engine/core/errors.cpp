/*
 * Takes every report from its raising to the script's handler or the host. The variadic functions
 * format the message and count the report, report() adds the location, and report_at() chooses who
 * gets it. Fatal reports take the same path but always end in a bailout.
 */
#include "engine/core/errors.h"

#include <cstdarg>
#include <optional>

#include "engine/compiler/compile.h"
#include "engine/core/bailout.h"
#include "engine/core/held_reports.h"
#include "engine/core/host.h"
#include "engine/executor/error_handler.h"
#include "engine/executor/execution.h"
#include "engine/value/string.h"

namespace kiv {
namespace {

// Reports of these levels carry no location, whatever is being compiled or run.
constexpr Long core_levels = level_bit(Level::core_error) | level_bit(Level::core_warning);
constexpr Long handled_levels = level_bit(Level::warning) | level_bit(Level::notice) |
                                level_bit(Level::user_error) | level_bit(Level::user_warning) |
                                level_bit(Level::user_notice);

bool goes_to_handler(Level level) {
    return (level_bit(level) & handled_levels) != 0 && vorn_has_error_handler();
}

void report_at(Level level, SourceLocation where, const String& message) {
    if (held_reports != nullptr) return held_reports->push_back({level, where, message});
    if (goes_to_handler(level)) {
        // The handler is script code of its own, so the compiling location is set aside while it
        // runs and comes back afterwards. If the handler does not take the report, it goes on to
        // the host.
        const ScopedChange paused(compiled_location, nullptr);
        if (vorn_run_error_handler(level, message, where)) return;
    }
    host.error(level, where, message);
}

void report(Level level, const String& message) {
    report_at(level, (level_bit(level) & core_levels) != 0 ? SourceLocation{} : vorn_current_location(),
              message);
}

[[noreturn]] void report_and_leave(Level level, const String& message) {
    ++vorn_report_count;
    report(level, message);
    // Leaves even when the report was only held or the host returned, as callers count on never
    // getting control back.
    vorn_bailout();
}

}  // namespace

SourceLocation vorn_current_location() {
    // Compiling is asked first, since a running script can cause a file to be compiled, and the
    // report then belongs to that file.
    if (vorn_is_compiling()) return {vorn_compiled_file_name(), vorn_compiled_line()};
    if (vorn_is_executing()) return {vorn_executed_file_name(), vorn_executed_line()};
    return {};
}

void vorn_report_error(Level level, const char* format, ...) {
    // Counted before the filter, so that reports nobody sees are included.
    ++vorn_report_count;
    // Scripts raise masked notices by the million.
    if (!goes_to_handler(level) && !host.wants_error(level)) return;
    va_list arguments;
    va_start(arguments, format);
    const String message = String::vformat(format, arguments);
    va_end(arguments);
    report(level, message);
}

void vorn_fatal_error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const String message = String::vformat(format, arguments);
    va_end(arguments);
    report_and_leave(Level::error, message);
}

void vorn_compile_error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const String message = String::vformat(format, arguments);
    va_end(arguments);
    report_and_leave(Level::compile_error, message);
}

void vorn_release_report(const HeldReport& report) {
    // Keeps the location from when it was raised. It is not counted again, since raising it did
    // that.
    report_at(report.level, report.where, report.message);
}

String vorn_format_location_message(const char* what) {
    const SourceLocation where = vorn_current_location();
    return String::format("%s(%d) : %s", where.file, where.line, what);
}

}  // namespace kiv
