// Arrays of one value repeated, or of consecutive values.
#include <cstdlib>
#include <functional>

#include "ext/standard/arrays/arguments.h"
#include "ext/standard/arrays/building.h"
#include "ext/standard/arrays/functions.h"

namespace kiv {
namespace {

void append_repeated(Array& array, const ValueRef& value, size_t times) {
    for (; times > 0; --times) array.append(value);
}

// Both bounds are included, and either may be the greater.
template <class ElementFor>
Array consecutive(std::int64_t from, std::int64_t to, ElementFor element_for) {
    const std::int64_t step = from <= to ? 1 : -1;
    Array array = array_for(std::abs(to - from) + 1);
    for (std::int64_t number = from; number != to + step; number += step) array.append(element_for(number));
    return array;
}

}  // namespace

// The messages give the function another name, which scripts may be looking for.
void fn_array_fill(Call& call) {
    if (!call.expect_args(3)) return;
    if (!call[0].is_long() && !call[0].is_double() && !call[0].is_string()) {
        return call.fail("Wrong datatype for start key in array_init()");
    }
    const ValueRef value = call.slot(2).by_value();
    const Long start = call.integer(0);
    const Long count = call.integer(1);
    if (count < 1) return call.fail("Number of elements must be positive in array_init()");
    Array filled = array_for(count);
    filled.set(start, value);
    append_repeated(filled, value, count - 1);
    call.returns(std::move(filled));
}

// A positive size pads at the end, a negative one at the start.
void fn_array_pad(Call& call) {
    if (!call.expect_args(3)) return;
    const ArrayRef table = first_array(call, Complaint::argument_should_be);
    if (!table) return;
    const std::int64_t signed_size = call.integer(1);
    const size_t size = std::abs(signed_size);
    if (size <= table->size()) return call.returns(table->copy());

    Array padded = array_for(size);
    if (signed_size < 0) append_repeated(padded, call.slot(2), size - table->size());
    for (const Array::Entry& element : *table) add_renumbered(padded, element);
    append_repeated(padded, call.slot(2), size - padded.size());
    call.returns(std::move(padded));
}

// Of two strings only the first bytes count, even if they are digits.
void fn_range(Call& call) {
    if (!call.expect_args(2)) return;
    if (call[0].is_string() && call[1].is_string()) {
        const auto first_byte = [&](size_t position) {
            return static_cast<signed char>(call.string(position)[0]);
        };
        const auto text_of = [](std::int64_t byte) { return String::of_byte(static_cast<char>(byte)); };
        return call.returns(consecutive(first_byte(0), first_byte(1), text_of));
    }
    const Long from = call.integer(0);
    const Long to = call.integer(1);
    call.returns(consecutive(from, to, std::identity()));
}

}  // namespace kiv
