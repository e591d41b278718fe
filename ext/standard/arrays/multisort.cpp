// array_multisort: sorting several arrays together, as the columns of one table.
#include <numeric>

#include "engine/module/call.h"
#include "engine/value/comparisons.h"
#include "ext/standard/arrays/constants.h"
#include "ext/standard/arrays/functions.h"
#include "ext/standard/arrays/value_order.h"

namespace kiv {
namespace {

struct Column {
    Array& table;
    std::vector<Array::Entry*> entries = table.entries();
    std::optional<ValueComparison> comparison;
    std::optional<Direction> direction;
};

// Returns what is wrong with an argument that cannot be taken.
const char* take_argument(std::vector<Column>& columns, const Value& argument) {
    constexpr const char* misplaced =
        "is expected to be an array or sorting flag that has not already been specified";
    if (argument.is_array()) {
        columns.push_back({argument.table()});
        return nullptr;
    }
    if (!argument.is_long()) return "is expected to be an array or a sort flag";
    const Long flag = argument.as_long();
    if (flag < sort_regular || flag > sort_ascending) return "is an unknown sort flag";
    if (columns.empty()) return misplaced;

    Column& column = columns.back();
    if (flag == sort_ascending || flag == sort_descending) {
        if (column.direction) return misplaced;
        column.direction = flag == sort_ascending ? Direction::ascending : Direction::descending;
    } else {
        if (column.comparison) return misplaced;
        column.comparison = comparison_for(flag);
    }
    return nullptr;
}

int kiv_array_multisort_compare(std::span<const Column> columns, size_t row, size_t other_row) {
    for (const Column& column : columns) {
        const ValueComparison compare = column.comparison.value_or(vorn_compare_values);
        const int order = compare(*column.entries[row]->value, *column.entries[other_row]->value);
        if (order != 0) return column.direction == Direction::descending ? -order : order;
    }
    return 0;
}

}  // namespace

// The arrays come by value and are not separated: every variable that shares one sees the new order.
void fn_array_multisort(Call& call) {
    if (!call.expect_at_least(1)) return;
    std::vector<Column> columns;
    for (size_t position = 0; position < call.count(); ++position) {
        if (const char* fault = take_argument(columns, call[position])) {
            return call.fail("Argument %zu to %s() %s", position + 1, call.name(), fault);
        }
    }
    Order rows(columns.front().entries.size());
    for (const Column& column : columns) {
        if (column.entries.size() != rows.size()) return call.fail("Array sizes are inconsistent");
    }
    call.returns(true);
    if (rows.empty()) return;

    std::iota(rows.begin(), rows.end(), 0);
    vorn_sort_elements(std::span(rows),
                       [&](size_t a, size_t b) { return kiv_array_multisort_compare(columns, a, b); });
    for (const Column& column : columns) {
        apply_order(column.table, column.entries, rows);
        column.table.renumber_indexes();
        column.table.set_next_free_key(static_cast<Long>(rows.size()));
    }
}

}  // namespace kiv
