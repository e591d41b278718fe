// Handing each element to a script's function.
//
// The function may do anything to the array, so each walk holds its table and goes by pinned positions.
#include <algorithm>
#include <array>

#include "engine/module/callable.h"
#include "engine/module/callback.h"
#include "engine/module/functions.h"
#include "ext/standard/arrays/arguments.h"
#include "ext/standard/arrays/building.h"
#include "ext/standard/arrays/functions.h"

namespace kiv {
namespace {

// A callback whose parameters by reference are bound to the elements themselves.
class ElementCallback : public Callback {
public:
    // The parameter modes are looked up once here, so binding an element later needs no search for
    // the function.
    explicit ElementCallback(const ValueRef& callable) : Callback(callable) {
        if (const FunctionRecord* function = vorn_find_callable(*callable)) passing_ = function->arg_types;
    }

    // What to pass for `slot` as the argument with this number, counted from 1.
    const ValueRef& bind(size_t number, ValueRef& slot) const {
        // A parameter by reference gets the element's own slot made into a reference, so what the
        // function assigns shows up in the array.
        return takes_by_reference(passing_, number) ? vorn_make_reference(slot) : slot;
    }

private:
    ArgTypeInfo passing_;
};

// False after a warning.
bool expect_callback_second(const Call& call) {
    if (vorn_is_callable(call[1])) return true;
    vorn_report_error(Level::warning, "%s() expects argument 2, '%s', to be a valid callback", call.name(),
                      vorn_callable_name(call[1]).c_str());
    return false;
}

void report_failed_call(const Call& call, const char* role) {
    vorn_report_error(Level::warning, "%s() had an error invoking the %s callback", call.name(), role);
}

// Walks several arrays side by side, for as many steps as the longest had elements at the start.
class ParallelWalk {
public:
    // The size is noted separately from the position, because the table may grow or shrink while
    // the walk is under way. Arrays of 3 and 1 elements make 3 steps.
    explicit ParallelWalk(std::span<const ValueRef> arrays) {
        for (const ValueRef& array : arrays) {
            columns_.push_back({array->hold_table(), array->table().begin(), array->table().size()});
            steps_ = std::max(steps_, array->table().size());
        }
    }

    size_t width() const { return columns_.size(); }
    size_t steps() const { return steps_; }

    // Null once that array has run out.
    Array::Entry* element(size_t column) const {
        // Both tests are needed: the count keeps out elements appended during the walk, and the
        // position ends early when elements were removed.
        return columns_[column].left > 0 && columns_[column].position ? &*columns_[column].position : nullptr;
    }

    void advance() {
        for (Column& column : columns_) {
            // A column that has run out stays where it is while the longer ones go on.
            if (column.left == 0 || !column.position) continue;
            ++column.position;
            --column.left;
        }
    }

private:
    struct Column {
        ArrayRef table;
        Array::Position position;
        size_t left;
    };

    std::vector<Column> columns_;
    size_t steps_ = 0;
};

Array zipped(ParallelWalk walk) {
    const ValueRef filler = ValueRef::null();
    Array rows = array_for(walk.steps());
    // Each round appends exactly one row, so the number of rows doubles as the step counter. From
    // [1, 2] and ["a"] come [1, "a"] and [2, null].
    for (; rows.size() < walk.steps(); walk.advance()) {
        Array row;
        for (size_t column = 0; column < walk.width(); ++column) {
            const Array::Entry* element = walk.element(column);
            row.append(element != nullptr ? element->value : filler);
        }
        rows.append(std::move(row));
    }
    return rows;
}

// Keys are kept only when there is a single array. Nothing when a call fails.
std::optional<Array> mapped(ParallelWalk walk, ElementCallback callback) {
    const bool keeps_keys = walk.width() == 1;
    Array results = array_for(walk.steps());
    std::vector<ValueRef> arguments;
    for (size_t step = 0; step < walk.steps(); ++step, walk.advance()) {
        // The function may have removed elements, so a single array can run out before its steps
        // do. There is then no key to store under, and the result is shorter.
        if (keeps_keys && walk.element(0) == nullptr) break;
        // The key is taken before the call, in which the function may change the array. With
        // several arrays the results are numbered 0, 1, 2 and so on.
        const Key key = keeps_keys ? walk.element(0)->key() : Key(step);
        for (size_t column = 0; column < walk.width(); ++column) {
            Array::Entry* element = walk.element(column);
            arguments.push_back(element != nullptr ? callback.bind(column + 1, element->value)
                                                   : ValueRef::null());
        }
        ValueRef result = callback(arguments);
        if (!result) return std::nullopt;
        // The vector is reused for its storage; without this the next call would also get the
        // arguments of the last one.
        arguments.clear();
        results.set(key, std::move(result));
    }
    return results;
}

}  // namespace

void fn_array_walk(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const ArrayRef table = first_table_to_change(call);
    if (!table) return call.returns(false);
    // Only the type is tested here. A string that names no function gets through and brings a
    // warning for each element below, while the walk goes on and still returns true.
    if (!call[1].is_string() && !call[1].is_array()) {
        return call.fail("Wrong syntax for function name in %s() call", call.name());
    }
    ElementCallback callback(call.slot(1));
    for (Array::Entry& element : *table) {
        // The key is passed without binding, so a function cannot rename an element by assigning
        // to its second parameter.
        std::array<ValueRef, 3> arguments{callback.bind(1, element.value), element.key()};
        if (call.has(2)) arguments[2] = callback.bind(3, call.slot(2));
        // The list has room for three, but is cut to the number of arguments of the call itself:
        // with only an array and a function, the function gets the value and the key and no empty
        // third argument.
        if (!callback(std::span(arguments).first(call.count()))) {
            vorn_report_error(Level::warning, "Unable to call %s() - function does not exist",
                              vorn_callable_name(call[1]).c_str());
        }
    }
    call.returns(true);
}

// Without an initial value, which null is too, the first element is the start.
void fn_array_reduce(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const ArrayRef table = first_array(call, Complaint::expects_argument_1);
    if (!table || !expect_callback_second(call)) return;
    ElementCallback callback(call.slot(1));
    ValueRef accumulator = call.has(2) ? call.slot(2) : ValueRef();
    for (Array::Entry& element : *table) {
        // An empty accumulator means that there is no start yet. Adding up [1, 2, 3] calls the
        // function with 1 and 2, then with 3 and 3; an initial 10 gives three calls and 16.
        if (!accumulator) {
            accumulator = element.value;
            continue;
        }
        std::array arguments{std::move(accumulator), callback.bind(2, element.value)};
        accumulator = callback(arguments);
        if (!accumulator) return report_failed_call(call, "reduction");
    }
    // The accumulator can still be an element or the initial argument itself, when no call was
    // made, so a copy is returned. An empty array without an initial value returns nothing.
    if (accumulator) call.returns(accumulator->copy());
}

void fn_array_filter(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const ArrayRef table = first_array(call, Complaint::expects_argument_1);
    if (!table || (call.has(1) && !expect_callback_second(call))) return;
    std::optional<Callback> callback;
    if (call.has(1)) callback.emplace(call.slot(1));
    Array chosen;
    for (Array::Entry& element : *table) {
        // Without a callback each element is its own verdict, so the false ones drop out.
        const ValueRef verdict = callback ? (*callback)(std::span(&element.value, 1)) : element.value;
        if (!verdict) {
            report_failed_call(call, "filter");
            // Unlike a failed map, a failed filter still returns the elements chosen so far.
            break;
        }
        // Keys are kept and gaps remain: filtering [1, 0, 2] without a callback leaves the keys 0
        // and 2.
        if (vorn_value_is_true(*verdict)) chosen.set(element.key(), element.value);
    }
    call.returns(std::move(chosen));
}

void fn_array_map(Call& call) {
    if (!call.expect_at_least(2)) return;
    if (!call[0].is_null() && !vorn_is_callable(call[0])) {
        return vorn_report_error(Level::warning,
                                 "%s() expects argument 1, '%s', to be either NULL or a valid callback",
                                 call.name(), vorn_callable_name(call[0]).c_str());
    }
    // All the arrays are checked before the first call of the function, since the walk takes their
    // tables without testing the type.
    for (size_t position = 1; position < call.count(); ++position) {
        if (call[position].is_array()) continue;
        return vorn_report_error(Level::warning, "%s() expects argument %zu to be an array", call.name(),
                                 position + 1);
    }
    if (call[0].is_null()) {
        // With null for a function, a single array comes back unchanged instead of being wrapped
        // in rows of one.
        return call.returns(call.count() == 2 ? call[1].copy() : zipped(ParallelWalk(call.arguments(1))));
    }
    std::optional<Array> results = mapped(ParallelWalk(call.arguments(1)), ElementCallback(call.slot(0)));
    if (!results) return report_failed_call(call, "map");
    call.returns(std::move(*results));
}

}  // namespace kiv
