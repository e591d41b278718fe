// array_multisort: sorting several arrays together, as the columns of one table.
#include <numeric>

#include "engine/module/call.h"
#include "ext/standard/arrays/constants.h"
#include "ext/standard/arrays/functions.h"
#include "ext/standard/arrays/value_order.h"

namespace kiv {
namespace {

struct Column {
    Array& table;
    std::vector<Array::Entry*> entries = table.entries();
    std::vector<const Value*> values = values_of(entries);
    std::optional<Long> type_flag;
    std::optional<Long> order_flag;

    Long flag() const { return type_flag.value_or(sort_regular); }
    Direction direction() const {
        return order_flag == sort_descending ? Direction::descending : Direction::ascending;
    }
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

    std::optional<Long>& given =
        flag >= sort_descending ? columns.back().order_flag : columns.back().type_flag;
    if (given) return misplaced;
    given = flag;
    return nullptr;
}

int kiv_array_multisort_compare(std::span<const Column> columns, size_t row, size_t other_row) {
    for (const Column& column : columns) {
        const int order = comparison_for(column.flag())(*column.values[row], *column.values[other_row]);
        if (order != 0) return column.direction() == Direction::descending ? -order : order;
    }
    return 0;
}

Order order_of_rows(std::span<const Column> columns) {
    const Column& first = columns.front();
    if (columns.size() == 1) return sorted_order(first.values, first.flag(), first.direction());
    Order rows(first.values.size());
    std::iota(rows.begin(), rows.end(), 0);
    vorn_sort_elements(std::span(rows),
                       [&](size_t a, size_t b) { return kiv_array_multisort_compare(columns, a, b); });
    return rows;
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
    const size_t size = columns.front().entries.size();
    for (const Column& column : columns) {
        if (column.entries.size() != size) return call.fail("Array sizes are inconsistent");
    }
    call.returns(true);
    if (size == 0) return;

    const Order rows = order_of_rows(columns);
    for (const Column& column : columns) {
        apply_order(column.table, column.entries, rows);
        column.table.renumber_indexes();
        column.table.set_next_free_key(static_cast<Long>(size));
    }
}

}  // namespace kiv
