// Lengths and comparisons of strings, each(), and the types of resources.
#include "engine/builtins/functions.h"
#include "engine/module/call.h"
#include "engine/value/comparisons.h"

namespace kiv {
namespace {

void compare_with(Call& call, int (*order)(std::string_view, std::string_view)) {
    if (!call.expect_args(2)) return;
    const String a = call.string(0);
    const String b = call.string(1);
    call.returns(order(a, b));
}

// The length is handed on as the script gave it, negative values included, so its meaning is left
// to `order`.
void compare_prefixes_with(Call& call, int (*order)(std::string_view, std::string_view, Long)) {
    if (!call.expect_args(3)) return;
    const String a = call.string(0);
    const String b = call.string(1);
    call.returns(order(a, b, call.integer(2)));
}

}  // namespace

void fn_strlen(Call& call) {
    if (call.expect_args(1)) call.returns(call.string(0).size());
}

void fn_strcmp(Call& call) {
    compare_with(call, vorn_bytes_compare);
}

void fn_strcasecmp(Call& call) {
    compare_with(call, vorn_bytes_compare_nocase);
}

void fn_strncmp(Call& call) {
    compare_prefixes_with(call, vorn_bytes_compare_n);
}

void fn_strncasecmp(Call& call) {
    compare_prefixes_with(call, vorn_bytes_compare_n_nocase);
}

// Returns the element under the array's cursor as a key and value pair, then moves the cursor on,
// so that repeated calls walk the table.
void fn_each(Call& call) {
    if (!call.expect_args(1)) return;
    if (!call[0].has_table()) {
        // The result stays unset after the warning.
        return vorn_report_error(Level::warning, "Variable passed to each() is not an array or object");
    }
    // A reference to the argument's own table: on a copy, the caller's cursor would never move.
    Array& table = call[0].table();
    const ValueRef* element = table.cursor_value();
    // An empty table or a cursor past the end gives false, which is what stops a script's loop
    // over each().
    if (element == nullptr) return call.returns(false);

    const ValueRef value = element->by_value();
    const ValueRef key = Key(table.cursor_key());
    Array pair;
    // This order is the one a script sees when it walks the pair. For an element 5 under "a" it
    // gets 1 => 5, "value" => 5, 0 => "a", "key" => "a".
    pair.add_absent(1, value);
    pair.add_absent("value", value);
    pair.add_absent(0, key);
    pair.add_absent("key", key);
    // Last, because the key and the value are read at the cursor's old place.
    table.forward();
    call.returns(std::move(pair));
}

void fn_get_resource_type(Call& call) {
    if (!call.expect_args(1)) return;
    if (!call[0].is_resource()) return call.fail("Supplied argument is not a valid resource handle");
    const char* name = vorn_resource_type_name(call[0].as_long());
    // A null name means that the handle has no type to report.
    call.returns(name != nullptr ? name : "Unknown");
}

}  // namespace kiv
