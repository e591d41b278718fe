// One number or element that stands for a whole array: its size, its sum, its smallest and its largest.
#include "engine/core/stack_guard.h"
#include "engine/module/parse_args.h"
#include "engine/value/comparisons.h"
#include "engine/value/operators.h"
#include "ext/standard/arrays/arguments.h"
#include "ext/standard/arrays/constants.h"
#include "ext/standard/arrays/functions.h"

namespace kiv {
namespace {

size_t kiv_array_count_recursive(const Array& array) {
    vorn_check_stack();
    vorn_poll_interrupt();
    size_t count = array.size();
    for (const Array::Entry& entry : array) {
        if (entry.value->is_array()) count += kiv_array_count_recursive(entry.value->table());
    }
    return count;
}

// Once it has left the integers, the sum stays a double.
Value sum_of(const Array& array) {
    Value sum = 0;
    for (const Array::Entry& entry : array) {
        const Value number = entry.value->is_long() ? entry.value->as_long() : number_reading(*entry.value);
        if (sum.is_long() && number.is_long()) {
            sum = long_or_double(std::int64_t{sum.as_long()} + number.as_long());
        } else if (!number.is_null()) {
            sum = sum.to_double() + number.to_double();
        }
    }
    return sum;
}

enum class Extreme { smallest = -1, largest = 1 };

// Values that have no order, such as NAN, make it matter which of two is compared with the other: elements
// and arguments differ in that. A tie keeps the earlier one.
const Value& extreme_element(const Array& array, Extreme wanted) {
    const Value* best = array.first()->value.get();
    for (const Array::Entry* entry = Array::after(*array.first()); entry != nullptr;
         entry = Array::after(*entry)) {
        if (vorn_compare_values(*best, *entry->value) * static_cast<int>(wanted) < 0)
            best = entry->value.get();
    }
    return *best;
}

const Value& extreme_argument(const Call& call, Extreme wanted) {
    const Value* best = &call[0];
    for (const ValueRef& argument : call.arguments(1)) {
        if (vorn_compare_values(*argument, *best) * static_cast<int>(wanted) > 0) best = argument.get();
    }
    return *best;
}

void find_extreme(Call& call, Extreme wanted) {
    if (call.count() > 1) return call.returns(extreme_argument(call, wanted).copy());
    if (!call.has(0))
        return vorn_report_error(Level::warning, "%s: must be passed at least 1 value", call.name());
    if (!call[0].is_array()) return call.wrong_arg_count();
    if (call[0].table().empty()) return call.fail("%s: array must contain at least 1 element", call.name());
    call.returns(extreme_element(call[0].table(), wanted).copy());
}

}  // namespace

void fn_count(Call& call) {
    // Loops call this in their conditions, so the usual form goes without parsing.
    if (call.count() == 1 && call[0].is_array()) return call.returns(call[0].table().size());

    ValueRef value;
    Long mode = count_normal;
    if (vorn_parse_args(call, "z|l", value, mode) != Status::ok) return call.returns(false);
    if (!value->is_array()) return call.returns(value->is_null() ? 0 : 1);
    call.returns(mode == count_recursive ? kiv_array_count_recursive(value->table()) : value->table().size());
}

void fn_array_sum(Call& call) {
    if (!call.expect_args(1)) return;
    if (const ArrayRef array = first_array(call, Complaint::the_argument_should_be))
        call.returns(sum_of(*array));
}

void fn_min(Call& call) {
    find_extreme(call, Extreme::smallest);
}

void fn_max(Call& call) {
    find_extreme(call, Extreme::largest);
}

}  // namespace kiv
