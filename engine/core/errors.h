// Reporting errors.
//
// Any report, even a silenced notice, can run the script's error handler or an output handler, and these
// can change or free any variable or end the script. Hold only owned things across one.
#pragma once

#include <string_view>

#include "engine/core/types.h"

namespace kiv {

class String;

enum class Level : Long {
    error = 1,
    warning = 2,
    parse = 4,
    notice = 8,
    core_error = 16,
    core_warning = 32,
    compile_error = 64,
    compile_warning = 128,
    user_error = 256,
    user_warning = 512,
    user_notice = 1024,
};

constexpr Long level_bit(Level level) {
    return static_cast<Long>(level);
}

inline constexpr Long all_levels = 2047;

// The file name lives until the request ends.
struct SourceLocation {
    const char* file = "Unknown";
    Long line = 0;
};

// What is being compiled, else what is being executed, else nowhere.
SourceLocation vorn_current_location();

// Hands the message to the script's handler or to the host, which ends the script for the fatal levels.
[[gnu::format(printf, 2, 3)]] void vorn_report_error(Level level, const char* format, ...);

// How many reports have been made in the process, of any level, shown or not. Code whose compiling reported
// anything is not kept, since the next compiling of it must report the same.
inline constinit std::uint64_t vorn_report_count = 0;

// The same for Level::error and Level::compile_error, which no handler can take.
[[noreturn, gnu::format(printf, 1, 2)]] void vorn_fatal_error(const char* format, ...);
[[noreturn, gnu::format(printf, 1, 2)]] void vorn_compile_error(const char* format, ...);

// "file(line) : what", the name of code that is made at run time.
String vorn_format_location_message(const char* what);

}  // namespace kiv
