// Comparing Values costs a test of types and a trip to memory each time. So wherever numbers or bytes give
// the very same answers, those are taken out once and the quicksort runs over them.
#include "ext/standard/arrays/value_order.h"

#include <algorithm>

#include "engine/value/comparisons.h"
#include "engine/value/conversions.h"
#include "ext/standard/arrays/constants.h"

namespace kiv {
namespace {

using Values = std::span<const Value* const>;

template <class SortKey>
struct Row {
    SortKey key;
    std::uint32_t position;
};

// `compare` takes two rows, whose keys are what `key_of` makes of the items.
template <class Item, class KeyOf, class Compare>
Order order_by(std::span<Item> items, Direction direction, KeyOf key_of, Compare compare) {
    std::vector<Row<decltype(key_of(items[0]))>> rows(items.size());
    for (std::uint32_t position = 0; position < rows.size(); ++position) {
        rows[position] = {key_of(items[position]), position};
    }
    if (direction == Direction::ascending) {
        vorn_sort_elements(std::span(rows), compare);
    } else {
        vorn_sort_elements(std::span(rows), [&](const auto& a, const auto& b) { return -compare(a, b); });
    }
    Order order(rows.size());
    std::ranges::transform(rows, order.begin(), [](const auto& row) { return row.position; });
    return order;
}

Order order_of_integers(Values values, Direction direction) {
    return order_by(
        values, direction, [](const Value* value) { return value->as_long(); },
        [](Row<Long> a, Row<Long> b) { return std::int64_t{a.key} - b.key; });
}

template <class NumberOf>
Order order_of_numbers(Values values, Direction direction, NumberOf number_of) {
    return order_by(values, direction, number_of,
                    [](Row<double> a, Row<double> b) { return compare_doubles(a.key, b.key); });
}

Order order_of_doubles(Values values, Direction direction) {
    return order_of_numbers(values, direction, [](const Value* value) { return value->to_double(); });
}

Order order_of_string_forms(Values values, Direction direction) {
    std::vector<String> texts;
    texts.reserve(values.size());
    for (const Value* value : values) texts.push_back(vorn_make_printable_value(*value));
    return sorted_order(texts, direction);
}

Order order_of_anything(Values values, Direction direction) {
    return order_by(
        values, direction, [](const Value* value) { return value; },
        [](Row<const Value*> a, Row<const Value*> b) { return vorn_compare_values(*a.key, *b.key); });
}

// Two strings compare as numbers when both are numeric, and else as bytes.
Order regular_order_of_strings(Values values, Direction direction) {
    const auto number_in = [](const Value* value) { return vorn_is_numeric_string(value->as_view()); };
    const auto numeric =
        std::ranges::count_if(values, [&](const Value* value) { return !number_in(value).is_null(); });
    if (numeric < 2) return order_of_string_forms(values, direction);
    if (numeric < std::ssize(values)) return order_of_anything(values, direction);
    return order_of_numbers(values, direction,
                            [&](const Value* value) { return number_in(value).to_double(); });
}

size_t length_of_common_start(std::span<const String> texts) {
    std::string_view common = texts.empty() ? "" : texts.front().view();
    for (const String& text : texts) {
        common = {common.begin(), std::ranges::mismatch(common, text.view()).in1};
    }
    return common.size();
}

// The first eight bytes as one number. Texts in which this differs compare as it does.
std::uint64_t leading_bytes(std::string_view text) {
    std::uint64_t bytes = 0;
    for (size_t i = 0; i < sizeof bytes; ++i) {
        bytes = bytes << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
    }
    return bytes;
}

}  // namespace

ValueComparison comparison_for(Long sort_flag) {
    if (sort_flag == sort_numeric) return vorn_compare_as_numbers;
    return sort_flag == sort_string ? vorn_compare_as_strings : vorn_compare_values;
}

std::vector<const Value*> values_of(std::span<Array::Entry* const> entries) {
    std::vector<const Value*> values;
    values.reserve(entries.size());
    for (const Array::Entry* entry : entries) values.push_back(entry->value.get());
    return values;
}

Order sorted_order(Values values, Long sort_flag, Direction direction) {
    const auto is_number = [](const Value* value) { return value->is_long() || value->is_double(); };
    if (sort_flag == sort_string) return order_of_string_forms(values, direction);
    if (std::ranges::all_of(values, &Value::is_long)) return order_of_integers(values, direction);
    if (sort_flag == sort_numeric || std::ranges::all_of(values, is_number))
        return order_of_doubles(values, direction);
    if (std::ranges::all_of(values, &Value::is_string)) return regular_order_of_strings(values, direction);
    return order_of_anything(values, direction);
}

Order sorted_order(std::span<const String> texts, Direction direction) {
    const size_t skipped = length_of_common_start(texts);
    return order_by(
        texts, direction, [&](const String& text) { return leading_bytes(text.view().substr(skipped)); },
        [&](Row<std::uint64_t> a, Row<std::uint64_t> b) {
            if (a.key != b.key) return a.key > b.key ? 1 : -1;
            return vorn_bytes_compare(texts[a.position], texts[b.position]);
        });
}

void apply_order(Array& table, std::span<Array::Entry* const> entries, const Order& order) {
    std::vector<Array::Entry*> reordered(order.size());
    std::ranges::transform(order, reordered.begin(),
                           [&](std::uint32_t position) { return entries[position]; });
    table.reorder(reordered);
}

}  // namespace kiv
