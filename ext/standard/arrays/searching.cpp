// Looking for a value or a key.
#include "engine/value/comparisons.h"
#include "ext/standard/arrays/arguments.h"
#include "ext/standard/arrays/building.h"
#include "ext/standard/arrays/functions.h"

namespace kiv {
namespace {

enum class Match { equal, identical };

template <class Predicate>
const Array::Entry* find_if(const Array::Entry* entry, Predicate matches) {
    while (entry != nullptr && !matches(*entry->value)) entry = Array::after(*entry);
    return entry;
}

// The first match from `start` on, or null. Needle and elements mostly have one type, and that is decided
// here.
const Array::Entry* find_value(const Array::Entry* start, const Value& needle, Match match) {
    const auto matches = [&](const Value& element) {
        return match == Match::identical ? vorn_op_identical(needle, element)
                                         : vorn_op_equal(needle, element);
    };
    if (needle.is_long()) {
        return find_if(start, [&, number = needle.as_long()](const Value& element) {
            return element.is_long() ? element.as_long() == number : matches(element);
        });
    }
    if (needle.is_string() &&
        (match == Match::identical || vorn_is_numeric_string(needle.as_view()).is_null())) {
        return find_if(start, [&, text = needle.as_view()](const Value& element) {
            return element.is_string() ? element.as_view() == text : matches(element);
        });
    }
    return find_if(start, matches);
}

void refuse_argument(Call& call, const char* ordinal) {
    call.fail("Wrong datatype for %s argument in call to %s", ordinal, call.name());
}

// The result is false unless there is a match, whose key is returned.
std::optional<Key> kiv_array_search(Call& call) {
    if (!call.expect_args(2, 3)) return std::nullopt;
    if (call[0].is_object() || !call[1].is_array()) {
        refuse_argument(call, call[0].is_object() ? "first" : "second");
        return std::nullopt;
    }
    const ArrayRef haystack = call[1].hold_table();
    const Match match = call.boolean_or(2, false) ? Match::identical : Match::equal;
    const Array::Entry* found = find_value(haystack->first(), call[0], match);
    call.returns(false);
    return found != nullptr ? std::optional(found->key()) : std::nullopt;
}

}  // namespace

void fn_in_array(Call& call) {
    if (kiv_array_search(call)) call.returns(true);
}

void fn_array_search(Call& call) {
    if (const std::optional<Key> key = kiv_array_search(call)) call.returns(*key);
}

void fn_array_keys(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const ArrayRef table = first_array(call, Complaint::first_should_be);
    if (!table) return;
    const auto wanted_from = [&](const Array::Entry* start) {
        return call.has(1) ? find_value(start, call[1], Match::equal) : start;
    };
    Array keys = array_for(call.has(1) ? 0 : table->size());
    for (const Array::Entry* entry = wanted_from(table->first()); entry != nullptr;
         entry = wanted_from(Array::after(*entry))) {
        keys.append(entry->key());
    }
    call.returns(std::move(keys));
}

void fn_array_key_exists(Call& call) {
    if (!call.expect_args(2)) return;
    if (!call[1].has_table()) return refuse_argument(call, "second");
    const std::optional<Key> key = key_named_by(call[0]);
    if (!key) return refuse_argument(call, "first");
    call.returns(call[1].table().contains(*key));
}

}  // namespace kiv
