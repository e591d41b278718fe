// What one instruction hands to a later one.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/executor/routine.h"

namespace kiv {

// The contents of a variable slot. It locks a Value: the lock is a holder like any other, so that a write
// to the variable in the meantime separates, and the Value in hand stays as it was unless it is a reference.
class Variable {
public:
    enum class Kind : std::uint8_t {
        handed,         // not a Variable: the slot holds the Value itself, as Slot::put_handed puts it
        snapshot,       // the Value that a read found
        result,         // the Value that a call gave
        local,          // a local, fetched for writing
        element,        // an element of any table, fetched for writing
        nowhere,        // a place that cannot be written, such as an element of a number
        string_offset,  // the locked Value is the string; the byte is read or written by the consumer
        overloaded,     // the locked Value is an object whose class takes over the use of its members
    };

    static Variable snapshot(ValueRef value) { return {Kind::snapshot, std::move(value)}; }
    static Variable result(ValueRef value) { return {Kind::result, std::move(value)}; }
    static Variable nowhere() { return {Kind::nowhere, {}}; }
    static Variable overloaded(ValueRef object) { return {Kind::overloaded, std::move(object)}; }

    static Variable local(LocalNumber number, ValueRef value) {
        return {Kind::local, std::move(value), static_cast<Long>(number)};
    }

    static Variable element(ValueRef& location) {
        return {Kind::element, location, 0, &Array::entry_of(location)};
    }

    static Variable string_offset(ValueRef string, Long offset) {
        return {Kind::string_offset, std::move(string), offset};
    }

    Variable(const Variable&) = default;
    Variable(Variable&&) = default;
    Variable& operator=(const Variable&) = delete;

    // A function that returned a reference has left it with one holder more than it will keep.
    ~Variable() {
        if (kind_ != Kind::result) locked_.unlock();
    }

    // The destructor's work for a Variable that is a Value.
    void release_value() {
        if (kind_ == Kind::result) {
            locked_ = {};
        } else {
            locked_.unlock();
        }
    }

    Kind kind() const { return kind_; }
    bool is_value() const { return kind_ <= Kind::result; }  // or the Value itself, for a Reader
    bool is_place() const { return kind_ == Kind::local || kind_ == Kind::element; }

    // Neither has a Value that could be bound or changed in place.
    bool is_special() const { return kind_ >= Kind::string_offset; }

    ValueRef& locked() { return locked_; }
    const ValueRef& locked() const { return locked_; }
    LocalNumber local_number() const { return static_cast<LocalNumber>(number_); }
    Long offset() const { return number_; }

    // It outlives the removal of the element and the end of its table.
    ValueRef& element_location() const { return element_->value; }

private:
    friend union Slot;
    Variable(Kind kind, ValueRef locked, Long number = 0, Array::Entry* element = nullptr)
        : locked_(std::move(locked)), element_(element), number_(number), kind_(kind) {}

    ValueRef locked_;
    Array::Position element_;
    Long number_;
    Kind kind_;
};

// Raw storage in a frame. Only the code says whether it is filled and with what: see op_array.h.
union Slot {
    Slot() {}   // NOLINT(modernize-use-equals-default): that would be deleted
    ~Slot() {}  // NOLINT(modernize-use-equals-default)

    void put(Value value) { std::construct_at(&temporary, std::move(value)); }
    void put(Variable fetched) { std::construct_at(&variable, std::move(fetched)); }

    Value take_temporary() { return std::move(temporary); }
    Variable take_variable() { return std::move(variable); }

    // A call's result for a step that only reads it may be the Value itself, where a script could not tell it
    // from the Variable that the plain instructions give: see Frame::Giving. The kind of a Variable lies
    // beyond a Value, so it can say which of the two the slot holds.
    void put_handed(Value&& value) {
        std::construct_at(&temporary, std::move(value));
        mark_handed();
    }
    // The same for a temporary that is then dropped as raw bytes.
    void put_handed_relocated(const Value& value) {
        std::construct_at(&temporary, Value::Relocation(), value);
        mark_handed();
    }
    void put_handed_copy(const Value& value) {
        std::construct_at(&temporary, value.copy());
        mark_handed();
    }
    bool is_handed() const { return variable.kind_ == Variable::Kind::handed; }

    void mark_handed() {
        static_assert(std::is_standard_layout_v<Variable> && sizeof(Value) <= offsetof(Variable, kind_));
        variable.kind_ = Variable::Kind::handed;
    }

    // Makes the Variable that the plain instructions would have found.
    void box_if_handed() {
        if (is_handed()) put(Variable::result(ValueRef(take_temporary())));
    }

    Value temporary;
    Variable variable;
};

}  // namespace kiv
