#include "engine/module/callback.h"

#include <array>

#include "engine/executor/internal_call.h"
#include "engine/executor/loop.h"

namespace kiv {
namespace {

struct Callee {
    FunctionRecord* function = nullptr;
    ValueRef* object = nullptr;
};

// `owner` holds an object or the name of a class.
Callee find_method(ValueRef& owner, const Value& name) {
    const ClassEntry* owning_class = owner->is_object()   ? &owner->object_class()
                                     : owner->is_string() ? vorn_find_class(owner->as_string())
                                                          : nullptr;
    if (owning_class == nullptr || !name.is_string()) return {};
    return {vorn_find_method(*owning_class, name.as_string()), owner->is_object() ? &owner : nullptr};
}

Callee find_callee(const Value& callable, ValueRef* object) {
    if (callable.is_array()) {
        ValueRef* owner = callable.table().find(0);
        const ValueRef* name = callable.table().find(1);
        return owner != nullptr && name != nullptr ? find_method(vorn_make_reference(*owner), **name)
                                                   : Callee{};
    }
    if (object != nullptr && *object) return find_method(*object, callable);
    return {callable.is_string() ? vorn_find_function(callable.as_string()) : nullptr};
}

// A rule for "this and all later arguments" does not count here.
[[gnu::always_inline]] inline bool push_arguments(ArgTypeInfo rules, std::span<ValueRef> arguments,
                                                  Separation separation) {
    for (size_t position = 0; position < arguments.size(); ++position) {
        ValueRef& argument = arguments[position];
        if (position < rules.size() && rules[position] == Passing::by_reference) {
            if (argument->is_shared_copy() && separation == Separation::forbidden) return false;
            vorn_make_reference(argument);
        }
        executor.arguments.push(is_uninitialized(*argument) ? ValueRef::null()
                                                            : ValueRef::holding(*argument));
    }
    return true;
}

// The result is a ValueRef, or a Value for a caller that only looks at it, which spares the box.
template <class Result>
[[gnu::always_inline]] inline Result run_entered(Activation& activation, Frame& frame, Step* first) {
    if constexpr (std::same_as<Result, Value>) {
        frame.giving = Frame::Giving::value;
        return activation.run_to_value(first);
    } else {
        return activation.run_from(first);
    }
}

// Inlined into the callers, of which Callback's is the one that runs for each element of a sort or a map.
template <class Result>
[[gnu::always_inline]] inline Result call(Callee callee, std::span<ValueRef> arguments,
                                          Separation separation) {
    if (callee.function == nullptr) return {};
    FunctionRecord& function = *callee.function;
    Activation activation;
    const bool pushed = push_arguments(function.arg_types, arguments, separation);
    if (pushed && !function.is_internal()) {
        ValueRef self = callee.object != nullptr ? vorn_make_reference(*callee.object) : ValueRef();
        Frame& frame = Frame::enter_function(executor.frame, function, activation.arguments(),
                                             std::move(self), activation.result_slot());
        return run_entered<Result>(activation, frame, Activation::first_step(arguments.size()));
    }
    const ValueRef object = callee.object != nullptr ? *callee.object : ValueRef();
    Result result =
        pushed ? Result(call_internal(function, activation.arguments(), object.get(), true)) : Result();
    pop_arguments(activation.arguments().data());
    return result;
}

// Whether a call from the running frame can enter `routine` the way a call step enters its callee, with
// `count` more arguments. Else the general way does it, with whatever it reports.
[[gnu::always_inline]] inline bool can_enter_quickly(const Routine& routine, size_t count) {
    return executor.frame != nullptr && Frame::can_start(*executor.frame, routine) &&
           executor.arguments.has_room(count);
}

// Only by value, and only after can_enter_quickly: as push_arguments sends it, with the room made.
[[gnu::always_inline]] inline void push_by_value(const ValueRef& argument) {
    std::construct_at(executor.arguments.claim(1),
                      is_uninitialized(*argument) ? ValueRef::null() : ValueRef::holding(*argument));
}

// The arguments are on the stack; the function, routine and first step are what the Callback keeps.
template <class Result>
[[gnu::always_inline]] inline Result run_quickly(Activation& activation, FunctionRecord& function,
                                                 Routine& routine, Step* first) {
    Frame& frame = Frame::enter_quickly(*executor.frame, routine, function, activation.arguments(),
                                        ValueRef(), activation.result_slot());
    return run_entered<Result>(activation, frame, first);
}

template <class Result>
[[gnu::always_inline]] inline Result call_quickly(FunctionRecord& function, Routine& routine, Step* first,
                                                  std::span<ValueRef> arguments) {
    Activation activation;
    for (const ValueRef& argument : arguments) push_by_value(argument);
    return run_quickly<Result>(activation, function, routine, first);
}

}  // namespace

ValueRef vorn_call_function_ex(const Value& callable, std::span<ValueRef> arguments, Separation separation,
                               ValueRef* object) {
    return call<ValueRef>(find_callee(callable, object), arguments, separation);
}

// A routine, once made, stays with its function's code until the request ends, and so do its steps.
[[gnu::always_inline]] inline Routine* Callback::quick_routine(FunctionRecord* function, size_t arguments) {
    Routine* routine = function == found_ && arguments == quick_arguments_ ? quick_routine_ : nullptr;
    if (routine == nullptr) [[unlikely]]
        routine = prepare_quick_entry(function, arguments);
    return routine != nullptr && can_enter_quickly(*routine, arguments) ? routine : nullptr;
}

ValueRef Callback::operator()(std::span<ValueRef> arguments, Separation separation) {
    if (!callable_->is_string()) return vorn_call_function_ex(*callable_, arguments, separation);
    FunctionRecord* found = function();
    if (Routine* routine = quick_routine(found, arguments.size()))
        return call_quickly<ValueRef>(*found, *routine, quick_step_, arguments);
    return call<ValueRef>({found}, arguments, separation);
}

Value Callback::value_of(std::span<ValueRef> arguments) {
    if (!callable_->is_string()) {
        ValueRef result = vorn_call_function_ex(*callable_, arguments, Separation::allowed);
        return result ? std::move(result).into_contents() : Value();
    }
    FunctionRecord* found = function();
    if (Routine* routine = quick_routine(found, arguments.size()))
        return call_quickly<Value>(*found, *routine, quick_step_, arguments);
    return call<Value>({found}, arguments, Separation::allowed);
}

// The holders are lent by moving them to the arguments and back, unless the call is entered quickly, which
// sends both by value as the general way would.
Long Callback::order_of(ValueRef& first, ValueRef& second) {
    if (callable_->is_string()) [[likely]] {
        FunctionRecord* found = function();
        if (Routine* routine = quick_routine(found, 2)) [[likely]] {
            Activation activation;
            push_by_value(first);
            push_by_value(second);
            return run_quickly<Value>(activation, *found, *routine, quick_step_).to_long();
        }
    }
    std::array arguments{std::move(first), std::move(second)};
    const Long order = value_of(arguments).to_long();
    first = std::move(arguments[0]);
    second = std::move(arguments[1]);
    return order;
}

// The first call makes the routine through the general way; a parameter by reference keeps to it.
Routine* Callback::prepare_quick_entry(FunctionRecord* function, size_t arguments) {
    if (function == nullptr || function != found_ || function->is_internal() || !function->code->routine)
        return nullptr;
    const ArgTypeInfo rules = function->arg_types;
    for (size_t position = 0; position < arguments && position < rules.size(); ++position) {
        if (rules[position] == Passing::by_reference) return nullptr;
    }
    Routine& routine = *function->code->routine;
    quick_routine_ = &routine;
    quick_arguments_ = arguments;
    quick_step_ =
        routine.fast_code
            ? routine.fast_code->entries[routine.bound_parameters(arguments) * instructions_per_parameter]
            : nullptr;
    return &routine;
}

// The callable can be a reference that the script changes; a held name keeps its buffer to itself.
FunctionRecord* Callback::function() {
    if (found_ == nullptr || callable_->as_view().data() != found_name_.data()) [[unlikely]]
        return look_up();
    return found_;
}

FunctionRecord* Callback::look_up() {
    quick_routine_ = nullptr;
    found_name_ = callable_->as_string();
    FunctionRecord* function = vorn_find_function(found_name_);
    found_ = function != nullptr && function->is_permanent() ? function : nullptr;
    return function;
}

}  // namespace kiv
