// Values as text, for serialize, unserialize and stored sessions.
//
//     N;    b:1;    i:-7;    d:0.5;    s:3:"abc";    a:1:{i:0;N;}    O:3:"foo":1:{s:1:"x";N;}    R:2;
//
// Writer and reader both number the values from 1 in the order of the text, leaving out keys and
// back-references. The back-reference "R:2;" makes its place a reference to value number 2. Several values
// that are written with one WrittenValues, and read with one BackrefTable, can refer back to each other.
//
// Both directions run script code: __sleep, __wakeup, the callback for undefined classes, error handlers.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/value/value.h"

namespace kiv {

class WrittenValues {
public:
    // Gives the next number to a value that nothing can refer back to.
    void skip_number() { ++count_; }

    // Gives the next number to a boxed Value.
    void add(const ValueRef& value) {
        ++count_;
        if (value->is_ref()) references_.emplace(value.get(), Written{value, count_});
    }

    Long last_number() const { return count_; }

    // Only a reference is ever found: what is merely shared is written again in full.
    std::optional<Long> number_of(const Value& value) const {
        const auto found = value.is_ref() ? references_.find(&value) : references_.end();
        return found != references_.end() ? std::optional(found->second.number) : std::nullopt;
    }

private:
    struct Written {
        ValueRef holder;  // keeps the address from being used again
        Long number;
    };

    std::unordered_map<const Value*, Written> references_;
    Long count_ = 0;
};

// Appends the text of the Value in `slot`. The slot must stay where it is whatever script code does, so keep
// it on the native stack or in a pinned element; an object that is shared is separated there for its __sleep.
void kiv_var_serialize(String& text, ValueRef& slot, WrittenValues& written);

// The values read so far. It is one holder of each, so while it lives they all count as shared: to make one a
// reference that later back-references reach, call set_is_ref and not vorn_make_reference.
class BackrefTable {
public:
    void add(ValueRef value) { values_.push_back(std::move(value)); }

    // Empty for a number that has not been given.
    ValueRef access(Long number) const {
        return number >= 1 && static_cast<size_t>(number) <= values_.size() ? values_[number - 1]
                                                                            : ValueRef();
    }

    // Later back-references to `old_value` get `new_value` instead.
    void replace(const ValueRef& old_value, ValueRef new_value);

private:
    std::vector<ValueRef> values_;
};

// Reads one value at `position`, and moves that past it. The result is empty for malformed data; the position
// is then behind the last form that was understood, and never beyond the end.
ValueRef kiv_var_unserialize(const String& data, size_t& position, BackrefTable& backrefs);

}  // namespace kiv
