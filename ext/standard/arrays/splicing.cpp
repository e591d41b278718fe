// Adding, removing and cutting out elements at the ends or in the middle.
//
// A table is changed in place, since it may be that of the global variables or be under a walk. All changes
// but a push renumber the indexes and rewind the cursor.
#include <algorithm>
#include <ranges>

#include "ext/standard/arrays/arguments.h"
#include "ext/standard/arrays/building.h"
#include "ext/standard/arrays/functions.h"

namespace kiv {
namespace {

struct Range {
    size_t start;
    size_t length;
};

// The second and third argument, clipped to the table. Negative numbers count from the end.
Range range_within(const Array& table, const Call& call) {
    const std::int64_t offset = call.integer(1);
    const std::int64_t length = call.integer_or(2, long_max);
    const std::int64_t size = std::ssize(table);
    const auto start = std::clamp<std::int64_t>(offset < 0 ? size + offset : offset, 0, size);
    const std::int64_t rest = size - start;
    return {static_cast<size_t>(start),
            static_cast<size_t>(std::clamp<std::int64_t>(length < 0 ? rest + length : length, 0, rest))};
}

// Walks from the nearer end.
const Array::Entry* entry_at(const Array& table, size_t position) {
    if (position < table.size() / 2) {
        const Array::Entry* entry = table.first();
        for (; position > 0; --position) entry = Array::after(*entry);
        return entry;
    }
    const Array::Entry* entry = table.last();
    for (++position; position < table.size(); ++position) entry = Array::before(*entry);
    return entry;
}

Array slice(const Array& table, Range range) {
    Array part = array_for(range.length);
    for (const Array::Entry* entry = entry_at(table, range.start); part.size() < range.length;
         entry = Array::after(*entry)) {
        add_renumbered(part, *entry);
    }
    return part;
}

// Returns the elements that were in the range.
Array kiv_array_splice(Array& table, Range range, std::vector<ValueRef> replacement) {
    Array removed = slice(table, range);
    std::vector<Array::Entry*> order = table.entries();
    const auto gap = std::span(order).subspan(range.start, range.length);
    for (Array::Entry* entry : gap) table.remove_entry(*entry);

    std::vector<Array::Entry*> added;
    for (ValueRef& value : replacement) {
        table.append(std::move(value));
        added.push_back(table.last());
    }
    const auto start = order.begin() + static_cast<std::ptrdiff_t>(range.start);
    order.insert(order.erase(start, start + std::ssize(gap)), added.begin(), added.end());
    table.reorder(order);
    table.renumber_indexes();
    return removed;
}

void remove_at_end(Call& call, ValueRef (Array::*pop)()) {
    if (!call.expect_args(1)) return;
    const ArrayRef table = first_array_to_change(call, Complaint::the_argument_needs_to_be);
    if (!table || table->empty()) return;
    call.returns(((*table).*pop)()->copy());
    table->rewind();
}

}  // namespace

void fn_array_push(Call& call) {
    if (!call.expect_at_least(2)) return;
    const ArrayRef table = first_array_to_change(call, Complaint::first_needs_to_be);
    if (!table) return call.returns(false);
    for (const ValueRef& value : call.arguments(1)) table->append(value);
    call.returns(table->size());
}

void fn_array_unshift(Call& call) {
    if (!call.expect_at_least(2)) return;
    const ArrayRef table = first_array_to_change(call, Complaint::first_needs_to_be);
    if (!table) return call.returns(false);
    for (const ValueRef& value : std::views::reverse(call.arguments(1))) table->push_first(value);
    table->rewind();
    call.returns(table->size());
}

void fn_array_pop(Call& call) {
    remove_at_end(call, &Array::pop_last);
}

void fn_array_shift(Call& call) {
    remove_at_end(call, &Array::pop_first);
}

void fn_array_splice(Call& call) {
    if (!call.expect_args(2, 4)) return;
    const ArrayRef table = first_array_to_change(call, Complaint::first_should_be);
    if (!table) return;
    const Range range = range_within(*table, call);
    std::vector<ValueRef> replacement;
    if (call.has(3)) {
        const ArrayRef elements = call.array(3);
        for (const Array::Entry& element : *elements) replacement.push_back(element.value);
    }
    call.returns(kiv_array_splice(*table, range, std::move(replacement)));
}

void fn_array_slice(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const ArrayRef table = first_array(call, Complaint::first_should_be);
    if (table) call.returns(slice(*table, range_within(*table, call)));
}

}  // namespace kiv
