#include "engine/module/callback.h"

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

// The result is a ValueRef, or a Value for a caller that only looks at it, which spares the box. Inlined into
// the callers, of which Callback's is the one that runs for each element of a sort or a map.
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
        if constexpr (std::same_as<Result, Value>) {
            frame.gives_value = true;
            return activation.run_to_value(arguments.size());
        } else {
            return activation.run();
        }
    }
    const ValueRef object = callee.object != nullptr ? *callee.object : ValueRef();
    Result result =
        pushed ? Result(call_internal(function, activation.arguments(), object.get(), true)) : Result();
    pop_arguments(activation.arguments().data());
    return result;
}

}  // namespace

ValueRef vorn_call_function_ex(const Value& callable, std::span<ValueRef> arguments, Separation separation,
                               ValueRef* object) {
    return call<ValueRef>(find_callee(callable, object), arguments, separation);
}

ValueRef Callback::operator()(std::span<ValueRef> arguments, Separation separation) {
    if (!callable_->is_string()) return vorn_call_function_ex(*callable_, arguments, separation);
    return call<ValueRef>({function()}, arguments, separation);
}

Value Callback::value_of(std::span<ValueRef> arguments) {
    if (!callable_->is_string()) {
        ValueRef result = vorn_call_function_ex(*callable_, arguments, Separation::allowed);
        return result ? std::move(result).into_contents() : Value();
    }
    return call<Value>({function()}, arguments, Separation::allowed);
}

// The callable can be a reference that the script changes; a held name keeps its buffer to itself.
FunctionRecord* Callback::function() {
    if (found_ == nullptr || callable_->as_view().data() != found_name_.data()) [[unlikely]]
        return look_up();
    return found_;
}

FunctionRecord* Callback::look_up() {
    found_name_ = callable_->as_string();
    FunctionRecord* function = vorn_find_function(found_name_);
    found_ = function != nullptr && function->is_permanent() ? function : nullptr;
    return function;
}

}  // namespace kiv
