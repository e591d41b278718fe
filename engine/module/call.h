// The whole interface of a script function: its arguments, the standard warnings, and its result.
#pragma once

#include <optional>
#include <span>

#include "engine/core/errors.h"
#include "engine/module/default_resource.h"
#include "engine/module/resources.h"
#include "engine/value/conversions.h"
#include "engine/value/value.h"
#include "platform/path.h"

namespace kiv {

// Arguments are counted from 0. Each one stays alive until the function returns; but one that was passed by
// reference, which a script can force on any function, can change whenever script code runs. Test its type
// and use it with no warning, output or callback in between, or take it with one of the converting accessors,
// whose results are owned.
class Call {
public:
    // The slots of `arguments` stay where they are during the call.
    Call(const char* name, std::span<ValueRef> arguments, Value* object = nullptr, bool result_used = true)
        : name_(name), arguments_(arguments), object_(object), result_used_(result_used) {}

    // As the function was registered, so that an alias reports its own name.
    const char* name() const { return name_; }

    size_t count() const { return arguments_.size(); }
    bool has(size_t position) const { return position < count(); }

    // False after the warning "Wrong parameter count".
    bool expect_args(size_t exactly) const { return expect_args(exactly, exactly); }
    bool expect_at_least(size_t least) const { return expect_args(least, max_size); }

    bool expect_args(size_t least, size_t most) const {
        if (count() >= least && count() <= most) return true;
        wrong_arg_count();
        return false;
    }

    void wrong_arg_count() const;

    // The argument as it was passed.
    const Value& operator[](size_t position) const { return *arguments_[position]; }
    ValueRef& slot(size_t position) const { return arguments_[position]; }
    std::span<ValueRef> arguments(size_t first = 0) const { return arguments_.subspan(first); }

    // The argument made safe to write: the caller's variable if it was passed by reference, else a private
    // copy.
    Value& writable(size_t position) const { return vorn_separate_value(slot(position)); }

    // These convert the argument in place, so the new type shows in a variable passed by reference.
    String string(size_t position) const {
        const Value& argument = (*this)[position];
        return argument.is_string() ? argument.as_string() : convert_to_string(position);
    }

    Long integer(size_t position) const { return converted(position, Type::integer).as_long(); }
    double real(size_t position) const { return converted(position, Type::real).as_double(); }
    bool boolean(size_t position) const { return converted(position, Type::boolean).as_bool(); }
    ArrayRef array(size_t position) const { return converted(position, Type::array).hold_table(); }
    Path path(size_t position) const { return Path(string(position)); }

    // The same for an optional argument.
    String string_or(size_t position, std::string_view absent) const {
        return has(position) ? string(position) : String(absent);
    }

    Long integer_or(size_t position, Long absent) const { return has(position) ? integer(position) : absent; }
    bool boolean_or(size_t position, bool absent) const { return has(position) ? boolean(position) : absent; }

    // Empty after one of the standard warnings.
    template <class T>
    Resource<T> resource(size_t position, const char* label = T::resource_label) const {
        return vorn_resource_lookup_checked<T>(has(position) ? slot(position).get() : nullptr, label);
    }

    // The same, with the module's default when the script passed no argument at `position`.
    template <class T>
    Resource<T> resource_or_default(size_t position, DefaultResource<T>& fallback,
                                    const char* label = T::resource_label) const {
        return has(position) ? resource<T>(position, label) : fallback.lookup(*this, label);
    }

    // The object of a method call, else null.
    Value* object() const { return object_; }

    // The result is null until it is set.
    void returns(Value value) { result_ = std::move(value); }

    template <class T>
    void returns_or_false(std::optional<T> value) {
        returns(value ? Value(std::move(*value)) : Value(false));
    }

    // A warning, and the result false.
    [[gnu::format(printf, 2, 3)]] void fail(const char* format, ...);

    bool result_used() const { return result_used_; }
    Value take_result() { return std::move(result_); }

private:
    const Value& converted(size_t position, Type type) const {
        if ((*this)[position].type() != type) convert(position, type);
        return (*this)[position];
    }

    void convert(size_t position, Type type) const;
    String convert_to_string(size_t position) const;

    const char* name_;
    std::span<ValueRef> arguments_;
    Value* object_;
    bool result_used_;
    Value result_;
};

}  // namespace kiv
