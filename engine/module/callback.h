// Calling script functions and methods from native code.
//
// A callable is the name of a function, or a pair of an object or a class name and the name of a method. The
// result is empty, and nothing is reported, when the call cannot be made. The slots of the arguments must
// stay where they are during the call, so keep them on the native stack. The executor implements these.
#pragma once

#include <span>

#include "engine/value/value.h"

namespace kiv {

struct FunctionRecord;

// What to do with a shared argument that the callee takes by reference.
enum class Separation {
    allowed,   // its slot gets a private copy, which the callee may change
    forbidden  // the call fails
};

// With `object`, which holds an object or the name of a class, the callable is the name of one of its
// methods.
ValueRef vorn_call_function_ex(const Value& callable, std::span<ValueRef> arguments, Separation separation,
                               ValueRef* object = nullptr);

inline ValueRef vorn_call_function(const Value& callable, std::span<ValueRef> arguments = {},
                                   ValueRef* object = nullptr) {
    return vorn_call_function_ex(callable, arguments, Separation::forbidden, object);
}

// A callable that is called many times. It does not look the same name up again.
class Callback {
public:
    explicit Callback(ValueRef callable) : callable_(std::move(callable)) {}

    ValueRef operator()(std::span<ValueRef> arguments, Separation separation = Separation::allowed);

    // The same for a caller that only looks at the result, such as a comparison. Null when the call cannot be
    // made.
    Value value_of(std::span<ValueRef> arguments);

    const Value& callable() const { return *callable_; }

private:
    // The function that the name means now. The second finds it, and keeps it if it is there for good.
    FunctionRecord* function();
    FunctionRecord* look_up();

    ValueRef callable_;
    String found_name_;
    FunctionRecord* found_ = nullptr;
};

}  // namespace kiv
