// import_request_variables: the request's arrays as global variables.
#include "engine/module/call.h"
#include "engine/module/running_script.h"
#include "ext/standard/http/functions.h"
#include "main/request/request_arrays.h"

namespace kiv {
namespace {

void import_array(RequestArray which, std::string_view prefix) {
    const ValueRef& source = kiv_request_array(which);
    if (!source || !source->is_array()) return;
    // A copy, because a script can make the array the very table that grows here.
    const Array elements = source->table().copy();
    Array& globals = vorn_global_symbol_table();
    for (const Array::Entry& element : elements) {
        const String name = String::concat({prefix, element.key().to_string()});
        // A client must not replace what the script takes to be the server's word.
        if (name == "GLOBALS" || vorn_is_auto_global(name)) continue;
        globals.remove(name);
        globals.set(name, element.value.by_value());
    }
}

}  // namespace

void fn_import_request_variables(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const String prefix = call.string_or(1, "");
    if (prefix.empty()) {
        vorn_report_error(Level::notice, "No prefix specified in %s() - possible security hazard",
                          call.name());
    }
    for (const char letter : vorn_lowercase_bytes(call.string(0))) {
        if (letter == 'g') {
            import_array(RequestArray::get, prefix);
        } else if (letter == 'p') {
            import_array(RequestArray::post, prefix);
            import_array(RequestArray::files, prefix);
        } else if (letter == 'c') {
            import_array(RequestArray::cookie, prefix);
        }
    }
}

}  // namespace kiv
