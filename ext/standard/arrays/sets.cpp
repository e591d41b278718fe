// Arrays as sets of values. Two values are the same when their string forms are.
//
// A result is a copy of the first array with elements removed, so it keeps keys, order and the next free key.
#include "ext/standard/arrays/arguments.h"
#include "ext/standard/arrays/functions.h"
#include "ext/standard/arrays/value_order.h"

namespace kiv {
namespace {

// Which of several equal values stays is decided by the order in which the quicksort leaves them.
void remove_duplicates(Array& table) {
    const std::vector<Array::Entry*> entries = table.entries();
    std::vector<String> texts;
    texts.reserve(entries.size());
    for (const Array::Entry* entry : entries) texts.push_back(vorn_make_printable_value(*entry->value));

    const Order order = sorted_order(texts, Direction::ascending);
    for (size_t place = 1; place < order.size(); ++place) {
        if (texts[order[place]] == texts[order[place - 1]].view()) table.remove_entry(*entries[order[place]]);
    }
}

Key string_form(const Value& value) {
    const bool is_own_key = value.is_long() && value.as_long() >= 0 && value.as_long() != long_max;
    return is_own_key ? Key(value.as_long()) : Key(vorn_make_printable_value(value));
}

enum class Keep { common, uncommon };

void filter_by(Array& table, const Array& other, Keep keep) {
    HashTable<bool> members;
    members.reserve(other.size());
    for (const Array::Entry& element : other) members.add(string_form(*element.value), true);
    for (Array::Entry& element : table) {
        if (members.contains(string_form(*element.value)) != (keep == Keep::common))
            table.remove_entry(element);
    }
}

void kiv_array_set_operation(Call& call, Keep keep) {
    if (!call.expect_at_least(2)) return;
    for (size_t position = 0; position < call.count(); ++position) {
        if (call[position].is_array()) continue;
        return vorn_report_error(Level::warning, "Argument #%zu to %s() is not an array", position + 1,
                                 call.name());
    }
    Array result = call[0].table().copy();
    for (const ValueRef& other : call.arguments(1)) filter_by(result, other->table(), keep);
    call.returns(std::move(result));
}

}  // namespace

void fn_array_unique(Call& call) {
    if (!call.expect_args(1)) return;
    const ArrayRef table = first_table(call);
    if (!table) return call.returns(false);
    Array unique = table->copy();
    remove_duplicates(unique);
    call.returns(call[0].is_object() ? Value::object(call[0].object_class(), std::move(unique))
                                     : Value(std::move(unique)));
}

void fn_array_intersect(Call& call) {
    kiv_array_set_operation(call, Keep::common);
}

void fn_array_diff(Call& call) {
    kiv_array_set_operation(call, Keep::uncommon);
}

}  // namespace kiv
