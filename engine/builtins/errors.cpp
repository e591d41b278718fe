// The error level, the script's own errors, and its error handlers.
#include "engine/builtins/functions.h"
#include "engine/core/host.h"
#include "engine/executor/error_handler.h"
#include "engine/module/call.h"

namespace kiv {

void fn_error_reporting(Call& call) {
    if (!call.expect_args(0, 1)) return;
    // The old level becomes the result before a new one replaces it; without an argument nothing
    // changes.
    call.returns(engine_settings.error_reporting);
    if (call.has(0)) engine_settings.error_reporting = call.integer(0);
}

void fn_trigger_error(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const auto level = static_cast<Level>(call.integer_or(1, level_bit(Level::user_notice)));
    // A script can raise just the three user levels. A missing second argument means a notice.
    if (level != Level::user_error && level != Level::user_warning && level != Level::user_notice) {
        return call.fail("Invalid error type specified");
    }
    // The message goes in as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    vorn_report_error(level, "%s", call.string(0).c_str());
    call.returns(true);
}

void fn_set_error_handler(Call& call) {
    if (!call.expect_args(1)) return;
    const String name = call.string(0);
    const String previous = vorn_push_error_handler(name);
    // An empty name is pushed like any other but answers true. Otherwise the previous handler's
    // name is returned, or nothing is set if there was none.
    if (name.empty()) return call.returns(true);
    if (!previous.empty()) call.returns(previous);
}

void fn_restore_error_handler(Call& call) {
    vorn_pop_error_handler();
    call.returns(true);
}

}  // namespace kiv
