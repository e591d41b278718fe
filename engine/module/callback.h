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
struct Routine;
struct Step;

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

    // value_of for two arguments that the caller lends from holders of its own, as a sort lends the elements
    // that it compares, and the result as a Long. A parameter by reference binds the holder itself.
    Long order_of(ValueRef& first, ValueRef& second);

    const Value& callable() const { return *callable_; }

private:
    // The function that the name means now. The second finds it, and keeps it if it is there for good.
    FunctionRecord* function();
    FunctionRecord* look_up();

    // The routine of a function that is there for good and has run, if a call with so many arguments can
    // enter it quickly.
    Routine* quick_routine(FunctionRecord* function, size_t arguments);
    Routine* prepare_quick_entry(FunctionRecord* function, size_t arguments);

    ValueRef callable_;
    String found_name_;
    FunctionRecord* found_ = nullptr;

    // What quick_routine found for found_, and the step at which such a call starts (null to run plain).
    Routine* quick_routine_ = nullptr;
    Step* quick_step_ = nullptr;
    size_t quick_arguments_ = 0;
};

}  // namespace kiv
