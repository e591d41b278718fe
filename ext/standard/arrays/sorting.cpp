// Sorting one array by its values or by its keys.
//
// An array of fewer than two elements is left exactly as it is, so even sort() keeps a lone key.
#include <array>

#include "engine/module/callback.h"
#include "engine/module/parse_args.h"
#include "ext/standard/arrays/arguments.h"
#include "ext/standard/arrays/constants.h"
#include "ext/standard/arrays/functions.h"
#include "ext/standard/arrays/value_order.h"
#include "ext/standard/strings/natural_order.h"

namespace kiv {
namespace {

enum class Sort { values_renumbering, values, keys };

using Entries = std::span<Array::Entry* const>;

Order order_of_values(Entries entries, Long flag, Direction direction) {
    return sorted_order(values_of(entries), flag, direction);
}

Order order_of_keys(Entries entries, Long flag, Direction direction) {
    std::vector<Value> keys;
    std::vector<const Value*> addresses;
    keys.reserve(entries.size());
    addresses.reserve(entries.size());
    for (const Array::Entry* entry : entries) addresses.push_back(&keys.emplace_back(entry->key()));
    return sorted_order(addresses, flag, direction);
}

// The values move and the entries stay, so that a list needs no new keys and stays in order in memory.
void apply_order_renumbering(Array& table, Entries entries, const Order& order) {
    std::vector<ValueRef> values;
    values.reserve(entries.size());
    for (Array::Entry* entry : entries) values.push_back(std::move(entry->value));
    for (size_t place = 0; place < order.size(); ++place)
        entries[place]->value = std::move(values[order[place]]);
    table.renumber_all();
    table.rewind();
}

void sort_by_flag(Call& call, Sort sort, Direction direction) {
    ArrayRef table;
    Long flag = sort_regular;
    if (vorn_parse_args(call, "a/|l", table, flag) != Status::ok) return call.returns(false);
    call.returns(true);
    if (table->size() < 2) return;

    const std::vector<Array::Entry*> entries = table->entries();
    const Order order = (sort == Sort::keys ? order_of_keys : order_of_values)(entries, flag, direction);
    (sort == Sort::values_renumbering ? apply_order_renumbering : apply_order)(*table, entries, order);
}

struct Element {
    Key key;
    ValueRef value;
};

void prefetch_sort_element(const Element& element) {
    __builtin_prefetch(element.value.get());
}

// For a comparison that can run script code. The result replaces whatever that code made of the variable.
template <class Compare>
void sort_snapshot(Call& call, const Array& table, Sort sort, Compare compare) {
    call.returns(true);
    if (table.size() < 2) return;
    const Long next_free_key = table.next_free_key();
    std::vector<Element> elements;
    elements.reserve(table.size());
    for (const Array::Entry& entry : table) elements.push_back({entry.key(), entry.value});

    vorn_sort_elements(std::span(elements), compare);

    Array sorted;
    sorted.reserve(elements.size());
    for (Element& element : elements) {
        const KeyView key = sort == Sort::values_renumbering ? KeyView(sorted.size()) : KeyView(element.key);
        sorted.add_absent(key, std::move(element.value));
    }
    if (sort != Sort::values_renumbering) sorted.set_next_free_key(next_free_key);

    Value& variable = call.writable(0);
    if (!variable.has_table()) variable = Array();
    variable.table() = std::move(sorted);
}

// A callback that cannot be called finds everything equal, and so does one that answers 0.5. The values are
// lent to the call, so that a parameter by reference changes the element.
[[gnu::always_inline]] inline Long kiv_array_user_compare(Callback& callback, Element& a, Element& b) {
    return callback.order_of(a.value, b.value);
}

Long kiv_array_user_key_compare(Callback& callback, const Element& a, const Element& b) {
    std::array<ValueRef, 2> arguments{a.key, b.key};
    return callback.value_of(arguments).to_long();
}

void sort_by_callback(Call& call, Sort sort) {
    if (!call.expect_args(2)) return;
    const ArrayRef table = first_table_to_change(call);
    if (!table) return call.returns(false);
    Callback callback(call.slot(1));
    sort_snapshot(call, *table, sort, [&](Element& a, Element& b) {
        return sort == Sort::keys ? kiv_array_user_key_compare(callback, a, b)
                                  : kiv_array_user_compare(callback, a, b);
    });
}

// Each comparison of a nested array gives its notice, whose handler is script code.
void sort_naturally(Call& call, bool fold_case) {
    if (!call.expect_args(1)) return;
    const ArrayRef table = first_table_to_change(call);
    if (!table) return;
    sort_snapshot(call, *table, Sort::values, [&](const Element& a, const Element& b) {
        const String first = a.value->to_string();
        return kiv_natural_compare(first, b.value->to_string(), fold_case);
    });
}

}  // namespace

void fn_sort(Call& call) {
    sort_by_flag(call, Sort::values_renumbering, Direction::ascending);
}

void fn_rsort(Call& call) {
    sort_by_flag(call, Sort::values_renumbering, Direction::descending);
}

void fn_asort(Call& call) {
    sort_by_flag(call, Sort::values, Direction::ascending);
}

void fn_arsort(Call& call) {
    sort_by_flag(call, Sort::values, Direction::descending);
}

void fn_ksort(Call& call) {
    sort_by_flag(call, Sort::keys, Direction::ascending);
}

void fn_krsort(Call& call) {
    sort_by_flag(call, Sort::keys, Direction::descending);
}

void fn_usort(Call& call) {
    sort_by_callback(call, Sort::values_renumbering);
}

void fn_uasort(Call& call) {
    sort_by_callback(call, Sort::values);
}

void fn_uksort(Call& call) {
    sort_by_callback(call, Sort::keys);
}

void fn_natsort(Call& call) {
    sort_naturally(call, /*fold_case=*/false);
}

void fn_natcasesort(Call& call) {
    sort_naturally(call, /*fold_case=*/true);
}

}  // namespace kiv
