// The order into which the engine's quicksort puts a row of values.
#pragma once

#include <span>
#include <vector>

#include "engine/value/value.h"

namespace kiv {

enum class Direction { ascending = 1, descending = -1 };

// A permutation: for each place, the position that its occupant had before.
using Order = std::vector<std::uint32_t>;

using ValueComparison = int (*)(const Value& a, const Value& b);

// Every unknown flag means the regular comparison.
ValueComparison comparison_for(Long sort_flag);

std::vector<const Value*> values_of(std::span<Array::Entry* const> entries);

// These run no script code.
Order sorted_order(std::span<const Value* const> values, Long sort_flag, Direction direction);
Order sorted_order(std::span<const String> texts, Direction direction);

// `entries` are those of `table`, as they were when `order` was worked out.
void apply_order(Array& table, std::span<Array::Entry* const> entries, const Order& order);

}  // namespace kiv
