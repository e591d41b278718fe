// Steps that prepare calls, send arguments, call and return.
#include <algorithm>

#include "engine/executor/internal_call.h"
#include "engine/optimizer/handlers.h"
#include "engine/optimizer/reader.h"

namespace kiv {
namespace {

// The misses of the caches below look the name up and run the step again.
[[gnu::noinline]] Step* look_up_function(Frame& frame, Step* step) {
    FunctionRecord* function = vorn_find_function(step->b.constant->as_string());
    if (function == nullptr || !function->is_permanent()) return fall_back(frame, step);
    step->function = function;
    return step;
}

[[gnu::noinline]] Step* look_up_method(Frame& frame, Step* step, ClassEntry* owner) {
    const bool is_ordinary = owner != nullptr && owner->handlers.function_call == nullptr;
    FunctionRecord* method = is_ordinary ? vorn_find_method(*owner, step->b.constant->as_string()) : nullptr;
    if (method == nullptr) return fall_back(frame, step);
    step->object_class = owner;
    step->function = method;
    return step;
}

// The class that the step knew becomes the other one.
[[gnu::noinline]] Step* look_up_other_method(Frame& frame, Step* step, ClassEntry* owner) {
    ClassEntry* known_class = step->object_class;
    FunctionRecord* known_method = step->function;
    Step* next = look_up_method(frame, step, owner);
    if (next == step && known_class != nullptr) {
        step->other_class = known_class;
        step->other_method = known_method;
    }
    return next;
}

[[gnu::noinline]] Step* look_up_class(Frame& frame, Step* step) {
    ClassEntry* found = vorn_find_class(step->a.constant->as_string());
    if (found == nullptr || !found->constants_updated || found->handlers.function_call != nullptr)
        return fall_back(frame, step);
    step->object_class = found;
    step->function = found->function_table.find(found->name);
    return step;
}

// The stack's growth, which can be fatal, is left to the plain handlers.
bool can_make_pending() {
    return executor.pending_calls.has_room(1);
}

void make_pending(FunctionRecord* function, ValueRef object) {
    std::construct_at(executor.pending_calls.claim(1), function, std::move(object));
}

void push_argument(ValueRef argument) {
    std::construct_at(executor.arguments.claim(1), std::move(argument));
}

// A box for the contents of a step's temporary, which is left empty. Moving straight from the frame spares
// the copy in between.
ValueRef box_temporary(Value& temporary) {
    return ValueRef::adopt(new Value(std::move(temporary)));
}

enum class Sending {
    by_value,
    ask_callee,
    lend,  // to a function that only looks at it: a reference need not be copied
};

// These neither change their last argument nor run script code before they have done with it.
bool only_looks_at_last_argument(const FunctionRecord& function) {
    constexpr std::string_view names[] = {"count",      "sizeof",   "array_key_exists",
                                          "key_exists", "gettype",  "get_class",
                                          "is_object",  "is_array", "get_parent_class"};
    return function.is_internal() &&
           std::ranges::find(names, std::string_view(function.name)) != std::end(names);
}

// Pushes a as a by-value argument, unless the plain handlers must send it.
template <From from, Sending sending>
[[gnu::always_inline]] inline bool push_value(Frame& frame, const Step* step) {
    Reader<from> argument(frame, step->a);
    if (!argument.is_ready() || !executor.arguments.has_room(1)) [[unlikely]]
        return false;
    if (from == From::temporary) {
        push_argument(box_temporary(frame.at<Value>(step->a.offset)));
    } else if (sending == Sending::lend &&
               (argument->is_object() || (argument->is_array() && argument->refcount() > 1))) {
        push_argument(*frame.at<ValueRef*>(step->a.offset));
    } else {
        push_argument(argument.is_boxed() && is_uninitialized(*argument) ? ValueRef::null()
                                                                         : argument.take_stored());
    }
    argument.release_scalar();
    return true;
}

template <From from, Sending sending>
[[gnu::noinline]] Step* send_slowly(Frame& frame, Step* step) {
    if (!push_value<from, sending>(frame, step)) [[unlikely]]
        return fall_back(frame, step);
    return proceed(frame, step + 1);
}

// As send_and_call does, a temporary's box comes from the cache or is made apart.
template <From from, Sending sending>
Step* send(Frame& frame, Step* step) {
    if (sending == Sending::ask_callee && pending_call_takes_reference(step->number)) {
        // A local can be bound as it is, but the way to a member was found for reading.
        const bool is_local = from == From::location && !frame.is_register(step->a.offset);
        return is_local && step->instruction->opcode == OP_SEND_VARIABLE ? send_reference(frame, step)
                                                                         : fall_back(frame, step);
    }
    if (from == From::temporary && !heap::has_cached_block(sizeof(Value))) [[unlikely]]
        return send_slowly<from, sending>(frame, step);
    if (!push_value<from, sending>(frame, step)) [[unlikely]]
        return fall_back(frame, step);
    return proceed(frame, step + 1);
}

Slot* result_slot(Frame& frame, const Step* step) {
    return step->into != 0 ? &frame.at<Slot>(step->into) : nullptr;
}

std::span<ValueRef> arguments_of(const Step* call) {
    return {executor.arguments.top() - call->number, call->number};
}

// The object of a method call is taken from where `object` points; no holder of one may live on in these, or
// the calls at their ends could not be jumps.
ValueRef take_object(ValueRef* object) {
    return object != nullptr ? std::move(*object) : ValueRef();
}

// A call that can enter its callee quickly makes no call of its own, and so need not save registers; one that
// cannot is made by the general entry.
[[gnu::noinline]] Step* enter_checking(Frame& frame, Step* step, FunctionRecord& function, ValueRef* object) {
    Frame& callee = Frame::enter_function(&frame, function, arguments_of(step), take_object(object),
                                          result_slot(frame, step));
    callee.resume = step + 1;
    return proceed(callee, entry_step(callee, step->number));
}

[[gnu::always_inline]] inline Step* enter(Frame& frame, Step* step, FunctionRecord& function,
                                          ValueRef* object) {
    frame.current = step->instruction;
    Routine* routine = function.code->routine.get();
    if (routine == nullptr || !Frame::can_start(frame, *routine)) [[unlikely]]
        return enter_checking(frame, step, function, object);
    Frame& callee = Frame::enter_quickly(frame, *routine, function, arguments_of(step), take_object(object),
                                         result_slot(frame, step));
    callee.resume = step + 1;
    return proceed(callee, entry_step(callee, step->number));
}

// A step whose callee is there for good keeps the callee's routine and its entry step once it has entered it:
// a routine, once made, stays with its function's code until the request ends, and so do its steps and their
// entries. What can change between two calls, the interrupt, the depth and the room on the stacks, is asked
// again each time. Only a routine that Frame::enter_known can lay out is kept; one that names $GLOBALS, or
// has parameters that the call leaves unbound, is entered as before.
void keep_callee(Step* step, Routine& routine) {
    if (routine.globals_local != no_local ||
        routine.bound_parameters(step->number) != routine.direct_parameters || !routine.fast_code)
        return;
    step->callee = &routine;
    step->callee_entry = routine.fast_code->entries[routine.direct_parameters * instructions_per_parameter];
}

[[gnu::noinline]] Step* enter_and_keep(Frame& frame, Step* step) {
    FunctionRecord& function = *step->function;
    if (function.code->routine) keep_callee(step, *function.code->routine);
    return enter(frame, step, function, nullptr);
}

[[gnu::always_inline]] inline Step* enter_known(Frame& frame, Step* step) {
    Routine* routine = step->callee;
    if (routine == nullptr || !Frame::can_start_known(frame, *routine)) [[unlikely]]
        return enter_and_keep(frame, step);
    frame.current = step->instruction;
    Frame& callee = Frame::enter_known(frame, *routine, *step->function, step->number,
                                       result_slot(frame, step), step + 1);
    return proceed(callee, step->callee_entry);
}

Step* call_user_function(Frame& frame, Step* step) {
    return enter_known(frame, step);
}

// Nothing has changed when the sending falls back, and the plain handlers then send and call.
template <From from>
[[gnu::always_inline]] inline Step* send_and_enter(Frame& frame, Step* step) {
    if (!push_value<from, Sending::by_value>(frame, step)) [[unlikely]]
        return fall_back(frame, step);
    return enter_known(frame, step);
}

template <From from>
[[gnu::noinline]] Step* send_and_call_slowly(Frame& frame, Step* step) {
    return send_and_enter<from>(frame, step);
}

// A temporary's box comes from the cache, or else it is made apart, so that the usual way saves no registers.
template <From from>
Step* send_and_call(Frame& frame, Step* step) {
    if (from == From::temporary && !heap::has_cached_block(sizeof(Value))) [[unlikely]]
        return send_and_call_slowly<from>(frame, step);
    return send_and_enter<from>(frame, step);
}

Step* call_pending(Frame& frame, Step* step) {
    PendingCall& pending = executor.pending_calls.back();
    if (pending.function == nullptr || pending.function->is_internal() ||
        (pending.object && !pending.object->is_ref())) {
        return run_plain(frame, step);
    }
    executor.pending_calls.cut_back(&pending);
    return enter(frame, step, *pending.function, &pending.object);
}

template <OperandKind result_kind>
Step* call_internal_function(Frame& frame, Step* step) {
    frame.current = step->instruction;
    const std::span<ValueRef> arguments = arguments_of(step);
    Value result = call_internal(*step->function, arguments, nullptr, result_kind != OPERAND_UNUSED);
    if (result_kind == OPERAND_TEMPORARY) put_temporary(frame, step, std::move(result));
    if (result_kind == OPERAND_VARIABLE) frame.at<Slot>(step->into).put(Variable::result(std::move(result)));
    if (result_kind == OPERAND_UNUSED) result = Value();
    pop_arguments(arguments.data());
    return step + 1;
}

// A frame whose locals are its parameters, as a small function's usually are, is left quickly, without a
// call, so that a return step that makes none of its own saves no registers; when it cannot be, the step ends
// in a jump to the general way. A routine with other locals, and a literal that is returned, as the methods
// that have $this among their locals often return one, leave the general way in the step itself.
enum class Leaving { usually_quickly, generally };

template <bool quickly>
[[gnu::always_inline]] inline Step* leave_and_resume(Frame& frame) {
    Step* resume = frame.resume;
    Frame* caller = frame.caller;
    if constexpr (quickly) {
        frame.leave_quickly();
    } else {
        frame.leave_generally();
    }
    return resume != nullptr ? proceed(*caller, resume) : nullptr;
}

[[gnu::noinline]] Step* leave_slowly(Frame& frame) {
    return leave_and_resume<false>(frame);
}

template <Leaving leaving>
[[gnu::always_inline]] inline Step* leave(Frame& frame) {
    if constexpr (leaving == Leaving::generally) return leave_and_resume<false>(frame);
    if (!frame.can_leave_quickly()) [[unlikely]]
        return leave_slowly(frame);
    return leave_and_resume<true>(frame);
}

// A temporary is moved into the result, and so needs no release.
[[gnu::always_inline]] inline void give_temporary(Frame& frame, Value& temporary) {
    if (frame.gives_value) {
        std::construct_at(&frame.result->temporary, std::move(temporary));
    } else if (frame.result != nullptr) {
        frame.result->put(Variable::result(box_temporary(temporary)));
    } else {
        std::destroy_at(&temporary);
    }
}

// A literal's copy is made where it goes.
[[gnu::always_inline]] inline void give_constant(Frame& frame, const Value& constant) {
    if (frame.gives_value) {
        std::construct_at(&frame.result->temporary, constant.copy());
    } else if (frame.result != nullptr) {
        frame.result->put(Variable::result(ValueRef::adopt(new Value(constant.copy()))));
    }
}

template <From from, Leaving leaving>
Step* return_value(Frame& frame, Step* step) {
    if constexpr (from == From::temporary) {
        give_temporary(frame, frame.at<Value>(step->a.offset));
        return leave<leaving>(frame);
    }
    if constexpr (from == From::constant) {
        give_constant(frame, *step->a.constant);
        return leave<leaving>(frame);
    }
    {
        Reader<from> value(frame, step->a);
        if (!value.is_ready()) [[unlikely]]
            return fall_back(frame, step);
        if (frame.gives_value) {
            frame.result->put(from == From::temporary ? value.take_contents()
                                                      : value.take_stored().into_contents());
        } else if (frame.result != nullptr) {
            frame.result->put(Variable::result(value.take_stored()));
        }
        value.release();
    }
    return leave<leaving>(frame);
}

template <From from>
[[gnu::noinline]] Step* return_value_slowly(Frame& frame, Step* step) {
    return return_value<from, Leaving::usually_quickly>(frame, step);
}

// A Value read in place that is no reference, returned to a caller that keeps it in a Variable, is shared as
// return_value shares it, but without a call, so that the step saves no registers.
Step* return_location(Frame& frame, Step* step) {
    const ValueRef& stored = *frame.at<ValueRef*>(step->a.offset);
    if (&stored == Frame::unbound() || stored->is_ref() || frame.gives_value) [[unlikely]]
        return return_value_slowly<From::location>(frame, step);
    if (frame.result != nullptr) frame.result->put(Variable::result(stored));
    return leave<Leaving::usually_quickly>(frame);
}

// The copy that a return takes at once, as in `return $a ? $b : $c`. Its temporary is never filled.
template <From from, Leaving leaving>
Step* return_copy(Frame& frame, Step* step) {
    {
        Reader<from> value(frame, step->a);
        if (!value.is_ready()) [[unlikely]]
            return fall_back(frame, step);
        if (frame.result == nullptr) {
            value.release();
        } else if (frame.gives_value) {
            frame.result->put(value.take_contents());
            value.release_scalar();
        } else {
            frame.result->put(Variable::result(value.take_contents()));
            value.release_scalar();
        }
    }
    return leave<leaving>(frame);
}

bool leaves_quickly(const Source& a, const Routine& routine) {
    return routine.has_only_parameters && a.from != From::constant;
}

}  // namespace

Step* prepare_function(Frame& frame, Step* step) {
    if (step->function == nullptr) [[unlikely]]
        return look_up_function(frame, step);
    if (!can_make_pending()) [[unlikely]]
        return fall_back(frame, step);
    make_pending(step->function, {});
    return proceed(frame, step + 1);
}

Step* prepare_method(Frame& frame, Step* step) {
    Value& object = **frame.at<ValueRef*>(step->a.offset);
    if (!object.is_object() || object.is_shared_copy() || !can_make_pending()) [[unlikely]]
        return fall_back(frame, step);
    ClassEntry* owner = &object.object_class();
    FunctionRecord* method = step->function;
    if (owner != step->object_class) [[unlikely]] {
        if (owner != step->other_class) return look_up_other_method(frame, step, owner);
        method = step->other_method;
    }
    object.set_is_ref(true);
    make_pending(method, ValueRef::holding(object));
    return proceed(frame, step + 1);
}

Step* prepare_class_method(Frame& frame, Step* step) {
    if (step->function == nullptr)
        return look_up_method(frame, step, vorn_find_class(step->a.constant->as_string()));
    if (!can_make_pending()) return fall_back(frame, step);
    const ValueRef* self =
        frame.function != nullptr ? frame.find_local(this_local) : frame.find_variable("this");
    make_pending(step->function, self != nullptr ? *self : ValueRef());
    return step + 1;
}

Step* new_object(Frame& frame, Step* step) {
    if (step->object_class == nullptr) return look_up_class(frame, step);
    if (!can_make_pending()) return fall_back(frame, step);
    ValueRef object = vorn_init_object_of_class(*step->object_class);
    object->set_is_ref(true);
    if (step->function != nullptr) make_pending(step->function, object);
    frame.at<Slot>(step->into).put(Variable::result(std::move(object)));
    return step->function != nullptr ? step + 1 : step->if_false;
}

StepHandler* send_handler(const Step& step, const FunctionRecord* ends_call_of) {
    if (step.instruction->extended_as<ArgumentRule>() == ArgumentRule::ask_callee) {
        return specialize(step.a, []<From from> { return send<from, Sending::ask_callee>; });
    }
    if (step.a.from == From::location && ends_call_of != nullptr &&
        only_looks_at_last_argument(*ends_call_of)) {
        return send<From::location, Sending::lend>;
    }
    return specialize(step.a, []<From from> { return send<from, Sending::by_value>; });
}

Step* send_reference(Frame& frame, Step* step) {
    ValueRef* location = frame.at<ValueRef*>(step->a.offset);
    if (location == Frame::unbound() || !executor.arguments.has_room(1)) return fall_back(frame, step);
    push_argument(vorn_make_reference(*location));
    return step + 1;
}

StepHandler* send_and_call_handler(const Source& a) {
    return specialize(a, []<From from> { return send_and_call<from>; });
}

StepHandler* call_handler(const Step& step) {
    if (step.function == nullptr) return call_pending;
    if (!step.function->is_internal()) return call_user_function;
    if (step.into == 0) return call_internal_function<OPERAND_UNUSED>;
    return step.instruction->result.kind == OPERAND_TEMPORARY ? call_internal_function<OPERAND_TEMPORARY>
                                                              : call_internal_function<OPERAND_VARIABLE>;
}

Step* receive_default(Frame& frame, Step* step) {
    if (step->number <= frame.argument_count) return fall_back(frame, step);
    Reader<From::constant> value(frame, step->b);
    assign_at(frame, step->into, value);
    return step + 1;
}

StepHandler* return_handler(const Source& a, const Routine& routine) {
    if (!leaves_quickly(a, routine))
        return specialize(a, []<From from> { return return_value<from, Leaving::generally>; });
    if (a.from == From::location) return return_location;
    return specialize(a, []<From from> { return return_value<from, Leaving::usually_quickly>; });
}

StepHandler* return_copy_handler(const Source& a, const Routine& routine) {
    if (!leaves_quickly(a, routine))
        return specialize(a, []<From from> { return return_copy<from, Leaving::generally>; });
    return specialize(a, []<From from> { return return_copy<from, Leaving::usually_quickly>; });
}

}  // namespace kiv
