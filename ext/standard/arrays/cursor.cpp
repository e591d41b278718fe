// Reading and moving the cursor that every array and object carries.
#include "engine/module/call.h"
#include "ext/standard/arrays/functions.h"

namespace kiv {
namespace {

// Null after a warning.
Array* table_with_cursor(Call& call, const char* function_name) {
    if (!call.expect_args(1)) return nullptr;
    if (call[0].has_table()) return &call.writable(0).table();
    call.fail("Variable passed to %s() is not an array or object", function_name);
    return nullptr;
}

Value current_element(const Array& table) {
    const ValueRef* element = table.cursor_value();
    return element != nullptr ? (*element)->copy() : Value(false);
}

void move_cursor(Call& call, void (Array::*move)()) {
    Array* table = table_with_cursor(call, call.name());
    if (table == nullptr) return;
    (table->*move)();
    if (call.result_used()) call.returns(current_element(*table));
}

}  // namespace

void fn_end(Call& call) {
    move_cursor(call, &Array::seek_end);
}

void fn_prev(Call& call) {
    move_cursor(call, &Array::backward);
}

void fn_next(Call& call) {
    move_cursor(call, &Array::forward);
}

void fn_reset(Call& call) {
    move_cursor(call, &Array::rewind);
}

// Its alias pos() warns under this name too.
void fn_current(Call& call) {
    if (const Array* table = table_with_cursor(call, "current")) call.returns(current_element(*table));
}

void fn_key(Call& call) {
    const Array* table = table_with_cursor(call, call.name());
    if (table == nullptr || table->cursor_value() == nullptr) return;
    const Key key(table->cursor_key());
    call.returns(key.is_index() ? Value(key.index()) : key.text().substr(0, key.view().find('\0')));
}

}  // namespace kiv
