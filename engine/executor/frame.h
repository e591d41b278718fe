// One activation of a function, a file or an eval string.
//
// A frame lies on the executor's own stack, so a call from script to script uses no native stack:
//
//     Frame | slots | a location for each local | storage for each local | registers
//
// A location points at the holder of its local, or at executor.uninitialized while the local is "unbound".
// A function starts without a table of variables: its locals take the storage in the order of their creation,
// and an unbound local does not exist. The first use of a variable by a computed name moves them to a Scope,
// which is where files and eval strings keep theirs from the start. The locations are then a cache of that
// table, and an unbound local has yet to be looked up.
//
// The registers are scratch space of optimised code. They lie beyond the frame, where the next one will be.
#pragma once

#include <algorithm>

#include "engine/core/bailout.h"
#include "engine/executor/slot.h"
#include "engine/executor/state.h"

namespace kiv {

class Scope;
struct Step;

struct Frame {
    // Far beyond any sound recursion, yet soon enough to stop one whose arguments grow.
    static constexpr std::uint32_t greatest_depth = 50'000;
    static constexpr std::uint32_t register_count = 32;

    // How the result goes to the caller's slot.
    enum class Giving : std::uint8_t {
        variable,  // as a Variable
        value,     // as a temporary, for native code that only looks at it
        // For a step that only reads it, by Slot::put_handed, where no script could tell that from the
        // Variable: a box that anything outside the frame holds goes as the Variable, since a notice's
        // handler could count its holders while the step reads it.
        value_if_unseen,
    };

    // Makes a new frame the running one, called from `caller`, which is the running one. Its result goes to
    // `result`, or is dropped if that is null.
    static Frame& enter_function(Frame* caller, FunctionRecord& function, std::span<ValueRef> arguments,
                                 ValueRef object, Slot* result);
    static Frame& enter_file(OpArray& code, Slot* result);

    // Whether a call from `caller` can enter the routine without anything unusual: no interrupt waits, the
    // stacks have room, and the routine does not name $GLOBALS. enter_quickly then neither reports nor calls
    // out; else enter_function does it all.
    static bool can_start(const Frame& caller, const Routine& routine);
    static Frame& enter_quickly(Frame& caller, Routine& routine, FunctionRecord& function,
                                std::span<ValueRef> arguments, ValueRef object, Slot* result);

    // The same for a call step that knows its callee's routine, which does not name $GLOBALS, whose
    // parameters follow $this and whose parameters the call binds all: the last `count` arguments are the
    // call's, there is no object, and the caller goes on at `resume`.
    static bool can_start_known(const Frame& caller, const Routine& routine);
    static Frame& enter_known(Frame& caller, Routine& routine, FunctionRecord& function, std::uint32_t count,
                              Slot* result, Giving giving, Step* resume);

    // Ends the running frame: a function's variables are released, and then its arguments.
    void leave() {
        if (!leave_quickly()) [[unlikely]]
            leave_generally();
    }

    // Leaves the usual frame of a call, without calling anything: no Scope, and the locals are the
    // parameters, bound to their arguments' boxes, none of which is freed with contents that it owns. False
    // for any other frame, whose pairs of parameter and argument from the last one that is not so are left to
    // leave_generally.
    bool leave_quickly();
    void leave_generally();

    // What is left to do for a frame that a bailout passes.
    void abandon();

    // Hands what the function returns to the caller, if it wants it.
    [[gnu::always_inline]] void give_result(ValueRef value) {
        if (result == nullptr) return;
        if (giving == Giving::value) return result->put(std::move(value).into_contents());
        if (giving == Giving::value_if_unseen && value->refcount() == 1)
            return result->put_handed(std::move(value).into_contents());
        result->put(Variable::result(std::move(value)));
    }

    const OpArray& code() const { return routine->code; }
    Slot& slot(Operand operand) { return at<Slot>(slot_offset(operand)); }

    static std::uint32_t slot_offset(Operand operand) {
        return sizeof(Frame) + operand.number * sizeof(Slot);
    }
    bool is_register(std::uint32_t offset) const { return offset >= routine->frame_size; }
    LocalNumber local_at(std::uint32_t offset) const {
        return (offset - routine->locations_offset) / sizeof(ValueRef*);
    }

    template <class T>
    T& at(size_t offset) {
        return *reinterpret_cast<T*>(reinterpret_cast<std::byte*>(this) + offset);
    }
    template <class T>
    const T& at(size_t offset) const {
        return *reinterpret_cast<const T*>(reinterpret_cast<const std::byte*>(this) + offset);
    }

    void jump(std::uint32_t target) {
        vorn_poll_interrupt();
        next = &code().instructions[target];
    }

    std::span<ValueRef*> locations() {
        return {&at<ValueRef*>(routine->locations_offset), routine->local_names.size()};
    }
    ValueRef* storage() { return &at<ValueRef>(routine->storage_offset); }
    const ValueRef* storage() const { return &at<ValueRef>(routine->storage_offset); }
    static ValueRef* unbound() { return &executor.uninitialized; }

    // What these give is valid until script code can run. A missing local is null to the first, and created
    // by the second.
    ValueRef* find_local(LocalNumber local);
    ValueRef& local_for_writing(LocalNumber local);

    // Any variable, without making a Scope for it.
    ValueRef* find_variable(KeyView name);

    // Moves the locals to a Scope if they are not in one.
    Scope& own_scope();

    Array& static_variables();

    Routine* routine;
    FunctionRecord* function;  // null for a file or an eval string
    Frame* caller;
    Slot* result;
    Giving giving;
    Step* resume;  // in the caller, if a step made the call

    const Instruction* current;  // the one that messages name
    const Instruction* next;

    ValueRef* storage_end;  // of the locals created so far
    Scope* scope;
    Frame* next_in_scope;

    // A file or an eval string has those of the call that it runs in; null at the top level.
    ValueRef* arguments;
    std::uint32_t argument_count;
    std::uint32_t depth;

private:
    static Frame& push(Frame* caller, Routine& routine, FunctionRecord* function, Slot* result);
    static Frame& lay_out(Frame* caller, Routine& routine, FunctionRecord* function, Slot* result);
    template <bool may_name_globals>
    static Frame& start_function(Frame& frame, std::span<ValueRef> arguments, ValueRef object);
    ValueRef& create_local(LocalNumber local, ValueRef value);
    void add_globals_variable();
    void leave_scope();
};

// Releases the arguments from `first` up, the last one first.
inline void pop_arguments(ValueRef* first) {
    for (ValueRef* argument = executor.arguments.top(); argument != first;) std::destroy_at(--argument);
    executor.arguments.cut_back(first);
}

// The locations are left to the caller.
[[gnu::always_inline]] inline Frame& Frame::push(Frame* caller, Routine& routine, FunctionRecord* function,
                                                 Slot* result) {
    vorn_poll_interrupt();
    if (caller != nullptr && caller->depth >= greatest_depth) [[unlikely]]
        report_stack_overflow();
    executor.frames.make_room(routine.register_offset(register_count));
    return lay_out(caller, routine, function, result);
}

[[gnu::always_inline]] inline bool Frame::can_start_known(const Frame& caller, const Routine& routine) {
    return vorn_interrupt_requested == 0 && caller.depth < greatest_depth &&
           executor.frames.has_room(routine.register_offset(register_count));
}

[[gnu::always_inline]] inline bool Frame::can_start(const Frame& caller, const Routine& routine) {
    return can_start_known(caller, routine) && routine.globals_local == no_local;
}

[[gnu::always_inline]] inline Frame& Frame::lay_out(Frame* caller, Routine& routine, FunctionRecord* function,
                                                    Slot* result) {
    Frame& frame = *::new (executor.frames.claim(routine.frame_size)) Frame;
    frame.routine = &routine;
    frame.function = function;
    frame.caller = caller;
    frame.result = result;
    frame.giving = Giving::variable;
    frame.resume = nullptr;
    frame.current = frame.next = routine.code.instructions.data();
    frame.storage_end = frame.storage();
    frame.scope = nullptr;
    frame.depth = caller != nullptr ? caller->depth + 1 : 0;
    executor.frame = &frame;
    return frame;
}

template <bool may_name_globals>
[[gnu::always_inline]] inline Frame& Frame::start_function(Frame& frame, std::span<ValueRef> arguments,
                                                           ValueRef object) {
    const Routine& routine = *frame.routine;
    frame.arguments = arguments.data();
    frame.argument_count = static_cast<std::uint32_t>(arguments.size());

    // By value or by reference, a new parameter shares the box of its argument. Its location is set here,
    // and only those of the other locals are filled.
    ValueRef** const locations = &frame.at<ValueRef*>(routine.locations_offset);
    ValueRef** const parameters = locations + routine.first_parameter;
    const std::uint32_t bound = routine.bound_parameters(arguments.size());
    // The quick entry of a step's call, which is the usual way into a small function, spares the fills when
    // the parameters are all the locals there are and all are bound.
    if (!may_name_globals && routine.has_only_parameters && bound == routine.direct_parameters) [[likely]] {
        locations[this_local] = unbound();
    } else {
        std::fill(locations, parameters, unbound());
        std::fill(parameters + bound, &frame.at<ValueRef*>(routine.storage_offset), unbound());
    }

    if (object) locations[this_local] = std::construct_at(frame.storage_end++, std::move(object));
    if (may_name_globals && routine.globals_local != no_local) [[unlikely]]
        frame.add_globals_variable();
    ValueRef* storage = frame.storage_end;
    for (std::uint32_t number = 0; number < bound; ++number)
        parameters[number] = std::construct_at(storage++, ValueRef::holding(*arguments[number]));
    frame.storage_end = storage;
    frame.next += bound * instructions_per_parameter;
    return frame;
}

[[gnu::always_inline]] inline Frame& Frame::enter_function(Frame* caller, FunctionRecord& function,
                                                           std::span<ValueRef> arguments, ValueRef object,
                                                           Slot* result) {
    Frame& frame = push(caller, routine_of(*function.code), &function, result);
    return start_function<true>(frame, arguments, std::move(object));
}

[[gnu::always_inline]] inline Frame& Frame::enter_quickly(Frame& caller, Routine& routine,
                                                          FunctionRecord& function,
                                                          std::span<ValueRef> arguments, ValueRef object,
                                                          Slot* result) {
    Frame& frame = lay_out(&caller, routine, &function, result);
    return start_function<false>(frame, arguments, std::move(object));
}

// Each field is written once. With no object, $this stays unbound, the parameters take the storage from its
// start, as start_function binds them, and the other locals are unbound: none when the routine has only its
// parameters, which end where the storage starts.
[[gnu::always_inline]] inline Frame& Frame::enter_known(Frame& caller, Routine& routine,
                                                        FunctionRecord& function, std::uint32_t count,
                                                        Slot* result, Giving giving, Step* resume) {
    Frame& frame = *::new (executor.frames.claim(routine.frame_size)) Frame;
    ValueRef* const arguments = executor.arguments.top() - count;
    const std::uint32_t bound = routine.direct_parameters;
    const Instruction* const first = routine.code.instructions.data();
    frame.routine = &routine;
    frame.function = &function;
    frame.caller = &caller;
    frame.result = result;
    frame.giving = giving;
    frame.resume = resume;
    frame.current = first;
    frame.next = first + bound * instructions_per_parameter;
    frame.scope = nullptr;
    frame.arguments = arguments;
    frame.argument_count = count;
    frame.depth = caller.depth + 1;
    executor.frame = &frame;

    ValueRef** const locations = &frame.at<ValueRef*>(routine.locations_offset);
    ValueRef** const parameters = locations + this_local + 1;
    ValueRef* const storage = frame.storage();
    locations[this_local] = unbound();
    std::fill(parameters + bound, &frame.at<ValueRef*>(routine.storage_offset), unbound());
    for (std::uint32_t number = 0; number < bound; ++number)
        parameters[number] = std::construct_at(storage + number, ValueRef::holding(*arguments[number]));
    frame.storage_end = storage + bound;
    return frame;
}

// A bound parameter shares its argument's box, and the release of the local cannot free it, since the
// argument still holds it. So the two loops of leave_generally come down to one step for each argument and
// its local, the last one first, which leaves every box with the count and flag that they would, and frees it
// at the same point among the others. A pair whose box would be freed with its contents stops the steps: the
// pairs ended so far have only counted down boxes that no other holder needs released, and freed boxes that
// own nothing, so leave_generally releases the rest in its own order as if they had never been there.
[[gnu::always_inline]] inline bool Frame::leave_quickly() {
    ValueRef* const locals = storage();
    const std::ptrdiff_t count = executor.arguments.top() - arguments;
    if (scope != nullptr || storage_end - locals != count) [[unlikely]]
        return false;
    FreeRun<sizeof(Value)> freed;
    for (std::ptrdiff_t number = count; number-- != 0;) {
        if (!ValueRef::end_two_holders(locals[number], arguments[number], freed)) [[unlikely]] {
            storage_end = locals + number + 1;
            executor.arguments.cut_back(arguments + number + 1);
            return false;
        }
    }
    executor.frames.cut_back(reinterpret_cast<std::byte*>(this));
    executor.frame = caller;
    executor.arguments.cut_back(arguments);
    return true;
}

[[gnu::always_inline]] inline void Frame::leave_generally() {
    executor.frames.cut_back(reinterpret_cast<std::byte*>(this));
    executor.frame = caller;
    if (scope != nullptr) [[unlikely]]
        return leave_scope();
    std::destroy(storage(), storage_end);
    pop_arguments(arguments);
}

}  // namespace kiv
