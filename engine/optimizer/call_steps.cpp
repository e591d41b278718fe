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

// How a call step takes its callee's result.
enum class Result {
    variable,
    value_if_unseen,  // for a step that only reads it: see Frame::Giving
};

template <Result result>
[[gnu::always_inline]] inline void take_result_as(Frame& callee) {
    if constexpr (result == Result::value_if_unseen) callee.giving = Frame::Giving::value_if_unseen;
}

// A call that can enter its callee quickly makes no call of its own, and so need not save registers; one that
// cannot is made by the general entry.
template <Result result>
[[gnu::noinline]] Step* enter_checking(Frame& frame, Step* step, FunctionRecord& function, ValueRef* object) {
    Frame& callee = Frame::enter_function(&frame, function, arguments_of(step), take_object(object),
                                          result_slot(frame, step));
    callee.resume = step + 1;
    take_result_as<result>(callee);
    return proceed(callee, entry_step(callee, step->number));
}

template <Result result = Result::variable>
[[gnu::always_inline]] inline Step* enter(Frame& frame, Step* step, FunctionRecord& function,
                                          ValueRef* object) {
    frame.current = step->instruction;
    Routine* routine = function.code->routine.get();
    if (routine == nullptr || !Frame::can_start(frame, *routine)) [[unlikely]]
        return enter_checking<result>(frame, step, function, object);
    Frame& callee = Frame::enter_quickly(frame, *routine, function, arguments_of(step), take_object(object),
                                         result_slot(frame, step));
    callee.resume = step + 1;
    take_result_as<result>(callee);
    return proceed(callee, entry_step(callee, step->number));
}

// A step whose callee is there for good keeps the callee's routine and its entry step once it has entered it:
// a routine, once made, stays with its function's code until the request ends, and so do its steps and their
// entries. What can change between two calls, the interrupt, the depth and the room on the stacks, is asked
// again each time. Only a routine that Frame::enter_known can lay out is kept; one that names $GLOBALS, whose
// parameters do not follow $this, or that has parameters that the call leaves unbound, is entered as before.
void keep_callee(Step* step, Routine& routine) {
    if (routine.globals_local != no_local || routine.first_parameter != this_local + 1 ||
        routine.bound_parameters(step->number) != routine.direct_parameters || !routine.fast_code)
        return;
    step->callee = &routine;
    step->callee_entry = routine.fast_code->entries[routine.direct_parameters * instructions_per_parameter];
}

template <Result result>
[[gnu::noinline]] Step* enter_and_keep(Frame& frame, Step* step) {
    FunctionRecord& function = *step->function;
    if (function.code->routine) keep_callee(step, *function.code->routine);
    return enter<result>(frame, step, function, nullptr);
}

template <Result result>
[[gnu::always_inline]] inline Step* enter_known(Frame& frame, Step* step) {
    Routine* routine = step->callee;
    if (routine == nullptr || !Frame::can_start_known(frame, *routine)) [[unlikely]]
        return enter_and_keep<result>(frame, step);
    frame.current = step->instruction;
    constexpr Frame::Giving giving =
        result == Result::value_if_unseen ? Frame::Giving::value_if_unseen : Frame::Giving::variable;
    Frame& callee = Frame::enter_known(frame, *routine, *step->function, step->number,
                                       result_slot(frame, step), giving, step + 1);
    return proceed(callee, step->callee_entry);
}

template <Result result>
Step* call_user_function(Frame& frame, Step* step) {
    return enter_known<result>(frame, step);
}

// Nothing has changed when the sending falls back, and the plain handlers then send and call.
template <From from, Result result>
[[gnu::always_inline]] inline Step* send_and_enter(Frame& frame, Step* step) {
    if (!push_value<from, Sending::by_value>(frame, step)) [[unlikely]]
        return fall_back(frame, step);
    return enter_known<result>(frame, step);
}

template <From from, Result result>
[[gnu::noinline]] Step* send_and_call_slowly(Frame& frame, Step* step) {
    return send_and_enter<from, result>(frame, step);
}

// Whether the Variable that a call or a read left in a slot can go on as its box: it is the only lock on the
// box, which is no reference and not the unset variable's. Moving the box is then what take_stored does, and
// the Variable needs no release.
bool can_pass_on(const Variable& result) {
    const Variable::Kind kind = result.kind();
    return (kind == Variable::Kind::result || kind == Variable::Kind::snapshot) &&
           !result.locked()->is_ref() && !is_uninitialized(*result.locked());
}

// A temporary's box comes from the cache, or else it is made apart, so that the usual way saves no registers.
// So does a call's result that can go on as its box, as in `f(g())`.
template <From from, Result result>
Step* send_and_call(Frame& frame, Step* step) {
    if constexpr (from == From::variable) {
        Variable& sent = frame.at<Variable>(step->a.offset);
        if (!can_pass_on(sent) || !executor.arguments.has_room(1)) [[unlikely]]
            return send_and_call_slowly<from, result>(frame, step);
        push_argument(std::move(sent.locked()));
        return enter_known<result>(frame, step);
    }
    if (from == From::temporary && !heap::has_cached_block(sizeof(Value))) [[unlikely]]
        return send_and_call_slowly<from, result>(frame, step);
    return send_and_enter<from, result>(frame, step);
}

template <Result result>
Step* call_pending(Frame& frame, Step* step) {
    PendingCall& pending = executor.pending_calls.back();
    if (pending.function == nullptr || pending.function->is_internal() ||
        (pending.object && !pending.object->is_ref())) {
        return run_plain(frame, step);
    }
    executor.pending_calls.cut_back(&pending);
    return enter<result>(frame, step, *pending.function, &pending.object);
}

template <OperandKind result_kind>
Step* call_internal_function(Frame& frame, Step* step) {
    frame.current = step->instruction;
    const std::span<ValueRef> arguments = arguments_of(step);
    Value result = call_internal(*step->function, arguments, nullptr, result_kind != OPERAND_UNUSED);
    if constexpr (result_kind == OPERAND_TEMPORARY) {
        put_temporary(frame, step, std::move(result));
    } else if constexpr (result_kind == OPERAND_VARIABLE) {
        frame.at<Slot>(step->into).put(Variable::result(std::move(result)));
    } else {
        result = Value();
    }
    pop_arguments(arguments.data());
    return step + 1;
}

// A frame whose locals are its parameters, as a small function's usually are, is left quickly, without a
// call, so that a return step that makes none of its own saves no registers; when it cannot be, the step ends
// in a jump to the general way. A routine with other locals, and a literal that is returned, as the methods
// that have $this among their locals often return one, leave the general way in the step itself.
enum class Leaving { usually_quickly, generally };

[[gnu::always_inline]] inline Step* resume_caller(Frame* caller, Step* resume) {
    return resume != nullptr ? proceed(*caller, resume) : nullptr;
}

[[gnu::always_inline]] inline Step* leave_generally(Frame& frame) {
    Step* resume = frame.resume;
    Frame* caller = frame.caller;
    frame.leave_generally();
    return resume_caller(caller, resume);
}

[[gnu::noinline]] Step* leave_slowly(Frame& frame) {
    return leave_generally(frame);
}

template <Leaving leaving>
[[gnu::always_inline]] inline Step* leave(Frame& frame) {
    if constexpr (leaving == Leaving::generally) return leave_generally(frame);
    if (!frame.leave_quickly()) [[unlikely]]
        return leave_slowly(frame);
    // The quick leave runs no script code, so the frame is as it was; read afterwards, its fields take no
    // registers while the pairs are ended.
    return resume_caller(frame.caller, frame.resume);
}

// A frame that gives a Value has a result slot. A temporary is moved into the result, and so needs no
// release; nothing outside the frame has seen it, and nothing reads its slot again once the frame has left.
[[gnu::always_inline]] inline void give_temporary(Frame& frame, Value& temporary) {
    if (frame.giving != Frame::Giving::variable) {
        frame.result->put_handed_relocated(temporary);
    } else if (frame.result != nullptr) {
        frame.result->put(Variable::result(ValueRef::adopt(new Value(Value::Relocation(), temporary))));
    } else {
        std::destroy_at(&temporary);
    }
}

// A literal's copy is made where it goes.
[[gnu::always_inline]] inline void give_constant(Frame& frame, const Value& constant) {
    if (frame.giving != Frame::Giving::variable) {
        frame.result->put_handed(constant.copy());
    } else if (frame.result != nullptr) {
        frame.result->put(Variable::result(ValueRef::adopt(new Value(constant.copy()))));
    }
}

// Whether nothing outside the frame holds the box of a local, which it then releases: only its holder does,
// with at most the argument that it was bound to. No script can then see the box after the return.
[[gnu::noinline]] bool is_held_by_an_argument(const Frame& frame, const ValueRef& local) {
    const std::span arguments(frame.arguments, frame.argument_count);
    return std::ranges::any_of(arguments,
                               [&](const ValueRef& argument) { return argument.get() == local.get(); });
}

// A parameter of a function without $this lies where its argument does among the arguments, which is looked
// at first. Without `searching`, false is "not known" where the rest of the arguments would have to be
// searched.
template <bool searching = true>
[[gnu::always_inline]] inline bool is_frame_owned(Frame& frame, const ValueRef& local) {
    if (frame.scope != nullptr || &local < frame.storage() || &local >= frame.storage_end) return false;
    const std::uint32_t holders = local->refcount();
    if (holders == 1) return true;
    if (holders != 2) return false;
    const auto index = static_cast<size_t>(&local - frame.storage());
    if (index < frame.argument_count && frame.arguments[index].get() == local.get()) return true;
    return searching && is_held_by_an_argument(frame, local);
}

// A Value that anything outside the frame holds goes as the Variable that shares its box, which a step that
// reads it could otherwise tell by a notice's handler.
template <From from>
bool is_unseen(Frame& frame, const Source& source, const Reader<from>& value) {
    if constexpr (from == From::location) return is_frame_owned(frame, *frame.at<ValueRef*>(source.offset));
    return value.is_handed() || value.is_last_holder();
}

// A local's Value is copied where it goes.
template <From from>
void give_stored(Frame& frame, const Source& source, Reader<from>& value) {
    if (frame.giving == Frame::Giving::value) return frame.result->put(value.take_stored().into_contents());
    if (frame.giving == Frame::Giving::value_if_unseen && is_unseen(frame, source, value)) {
        if (from == From::location) return frame.result->put_handed_copy(*value);
        return frame.result->put_handed(value.take_contents());
    }
    frame.result->put(Variable::result(value.take_stored()));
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
        if (frame.result != nullptr) give_stored(frame, step->a, value);
        value.release();
    }
    return leave<leaving>(frame);
}

template <From from, Leaving leaving = Leaving::usually_quickly>
[[gnu::noinline]] Step* return_value_slowly(Frame& frame, Step* step) {
    return return_value<from, leaving>(frame, step);
}

// `return <temporary>` from a frame that is usually left quickly. Boxing the temporary from the allocator's
// cache, or handing it over, calls nothing, so that the step saves no registers; a caller that drops the
// result, or an empty cache, goes the way of return_value.
Step* return_temporary(Frame& frame, Step* step) {
    Value& temporary = frame.at<Value>(step->a.offset);
    if (frame.giving != Frame::Giving::variable) {
        frame.result->put_handed_relocated(temporary);
    } else if (frame.result != nullptr && heap::has_cached_block(sizeof(Value))) [[likely]] {
        Value* box = ::new (heap::take_cached_block(sizeof(Value))) Value(Value::Relocation(), temporary);
        frame.result->put(Variable::result(ValueRef::adopt(box)));
    } else {
        return return_value_slowly<From::temporary>(frame, step);
    }
    return leave<Leaving::usually_quickly>(frame);
}

// A call's result that is returned at once, as in `return f()`, to a caller that keeps it in a Variable: the
// box goes on as it is, without a call, so that the step saves no registers.
template <Leaving leaving>
Step* return_result(Frame& frame, Step* step) {
    Variable& returned = frame.at<Variable>(step->a.offset);
    if (frame.giving != Frame::Giving::variable || frame.result == nullptr || !can_pass_on(returned))
        [[unlikely]]
        return return_value_slowly<From::variable, leaving>(frame, step);
    // The slot ends with the frame, so the box is taken without emptying it.
    frame.result->put(Variable::result(ValueRef::adopt(returned.locked().get())));
    return leave<leaving>(frame);
}

// A Value read in place that is no reference, returned to a caller that keeps it in a Variable, is shared as
// return_value shares it, but without a call, so that the step saves no registers.
Step* return_location(Frame& frame, Step* step) {
    const ValueRef& stored = *frame.at<ValueRef*>(step->a.offset);
    if (&stored == Frame::unbound() || stored->is_ref()) [[unlikely]]
        return return_value_slowly<From::location>(frame, step);
    if (frame.giving == Frame::Giving::variable) {
        if (frame.result != nullptr) frame.result->put(Variable::result(stored));
    } else if (frame.giving == Frame::Giving::value_if_unseen && !stored->owns_contents() &&
               is_frame_owned<false>(frame, stored)) {
        frame.result->put_handed_copy(*stored);
    } else {
        return return_value_slowly<From::location>(frame, step);
    }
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
        } else if (frame.giving != Frame::Giving::variable) {
            frame.result->put_handed(value.take_contents());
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

StepHandler* send_and_call_handler(const Source& a, bool takes_value) {
    if (takes_value)
        return specialize(a, []<From from> { return send_and_call<from, Result::value_if_unseen>; });
    return specialize(a, []<From from> { return send_and_call<from, Result::variable>; });
}

StepHandler* call_handler(const Step& step, bool takes_value) {
    if (step.function == nullptr)
        return takes_value ? call_pending<Result::value_if_unseen> : call_pending<Result::variable>;
    if (!step.function->is_internal())
        return takes_value ? call_user_function<Result::value_if_unseen>
                           : call_user_function<Result::variable>;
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
    if (a.from == From::variable)
        return leaves_quickly(a, routine) ? return_result<Leaving::usually_quickly>
                                          : return_result<Leaving::generally>;
    if (!leaves_quickly(a, routine))
        return specialize(a, []<From from> { return return_value<from, Leaving::generally>; });
    if (a.from == From::location) return return_location;
    if (a.from == From::temporary) return return_temporary;
    return specialize(a, []<From from> { return return_value<from, Leaving::usually_quickly>; });
}

bool returns_temporary_quickly(const Step& returner) {
    return returner.run == return_temporary;
}

[[gnu::noinline]] Step* return_number_slowly(Frame& frame, Long number) {
    if (frame.result != nullptr) frame.result->put(Variable::result(ValueRef::adopt(new Value(number))));
    return leave<Leaving::usually_quickly>(frame);
}

// What return_temporary does with the temporary that would have held the number.
Step* return_number(Frame& frame, Long number) {
    if (frame.giving != Frame::Giving::variable) {
        frame.result->put_handed(Value(number));
    } else if (frame.result != nullptr && heap::has_cached_block(sizeof(Value))) [[likely]] {
        Value* box = ::new (heap::take_cached_block(sizeof(Value))) Value(number);
        frame.result->put(Variable::result(ValueRef::adopt(box)));
    } else {
        return return_number_slowly(frame, number);
    }
    return leave<Leaving::usually_quickly>(frame);
}

StepHandler* return_copy_handler(const Source& a, const Routine& routine) {
    if (!leaves_quickly(a, routine))
        return specialize(a, []<From from> { return return_copy<from, Leaving::generally>; });
    return specialize(a, []<From from> { return return_copy<from, Leaving::usually_quickly>; });
}

}  // namespace kiv
