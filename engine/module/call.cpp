/*
 * Reports a function's argument warnings and converts its arguments in place, through writable()
 * so that an argument passed by value changes only in a private copy.
 */
#include "engine/module/call.h"

namespace kiv {

void Call::wrong_arg_count() const {
    vorn_report_error(Level::warning, "Wrong parameter count for %s()", name_);
}

void Call::fail(const char* format, ...) {
    va_list values;
    va_start(values, format);
    const String message = String::vformat(format, values);
    va_end(values);
    // The finished text may contain percent signs, so it is never used as a format itself.
    vorn_report_error(Level::warning, "%s", message.c_str());
    returns(false);
}

void Call::convert(size_t position, Type type) const {
    vorn_value_convert(writable(position), type);
}

String Call::convert_to_string(size_t position) const {
    return vorn_value_to_string(writable(position));
}

}  // namespace kiv
