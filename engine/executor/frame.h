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

    // Makes a new frame the running one. Its result goes to `result`, or is dropped if that is null.
    static Frame& enter_function(FunctionRecord& function, std::span<ValueRef> arguments, ValueRef object,
                                 Slot* result);
    static Frame& enter_file(OpArray& code, Slot* result);

    // Ends the running frame: a function's variables are released, and then its arguments.
    void leave();

    // What is left to do for a frame that a bailout passes.
    void abandon();

    // Hands what the function returns to the caller, if it wants it.
    [[gnu::always_inline]] void give_result(ValueRef value) {
        if (result == nullptr) return;
        if (gives_value) return result->put(std::move(value).into_contents());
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

    void jump(std::uint32_t target) {
        vorn_poll_interrupt();
        next = &code().instructions[target];
    }

    std::span<ValueRef*> locations() {
        return {&at<ValueRef*>(routine->locations_offset), routine->local_names.size()};
    }
    ValueRef* storage() { return &at<ValueRef>(routine->storage_offset); }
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
    bool gives_value;  // the result is put there as a temporary, for a caller that only looks at it
    Step* resume;      // in the caller, if a step made the call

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
    static Frame& push(Routine& routine, FunctionRecord* function, Slot* result);
    ValueRef& create_local(LocalNumber local, ValueRef value);
    void add_globals_variable();
    void leave_scope();
};

// Releases the arguments from `first` up, the last one first.
inline void pop_arguments(ValueRef* first) {
    for (ValueRef* argument = executor.arguments.top(); argument != first;) std::destroy_at(--argument);
    executor.arguments.cut_back(first);
}

[[gnu::always_inline]] inline Frame& Frame::push(Routine& routine, FunctionRecord* function, Slot* result) {
    vorn_poll_interrupt();
    Frame* caller = executor.frame;
    const std::uint32_t depth = caller != nullptr ? caller->depth + 1 : 0;
    if (depth > greatest_depth) [[unlikely]]
        report_stack_overflow();
    executor.frames.make_room(routine.register_offset(register_count));

    Frame& frame = *::new (executor.frames.claim(routine.frame_size)) Frame;
    frame.routine = &routine;
    frame.function = function;
    frame.caller = caller;
    frame.result = result;
    frame.gives_value = false;
    frame.resume = nullptr;
    frame.current = frame.next = routine.code.instructions.data();
    frame.storage_end = frame.storage();
    frame.scope = nullptr;
    frame.depth = depth;
    std::fill(&frame.at<ValueRef*>(routine.locations_offset), &frame.at<ValueRef*>(routine.storage_offset),
              unbound());
    executor.frame = &frame;
    return frame;
}

[[gnu::always_inline]] inline Frame& Frame::enter_function(FunctionRecord& function,
                                                           std::span<ValueRef> arguments, ValueRef object,
                                                           Slot* result) {
    Routine& routine = routine_of(*function.code);
    Frame& frame = push(routine, &function, result);
    frame.arguments = arguments.data();
    frame.argument_count = static_cast<std::uint32_t>(arguments.size());

    ValueRef** locations = &frame.at<ValueRef*>(routine.locations_offset);
    if (object) locations[this_local] = std::construct_at(frame.storage_end++, std::move(object));
    if (routine.globals_local != no_local) [[unlikely]]
        frame.add_globals_variable();

    // By value or by reference, a new parameter shares the box of its argument.
    const size_t bound = std::min<size_t>(arguments.size(), routine.direct_parameters);
    ValueRef* storage = frame.storage_end;
    locations += routine.first_parameter;
    for (const ValueRef& argument : arguments.first(bound))
        *locations++ = std::construct_at(storage++, ValueRef::holding(*argument));
    frame.storage_end = storage;
    frame.next += bound * instructions_per_parameter;
    return frame;
}

[[gnu::always_inline]] inline void Frame::leave() {
    executor.frames.cut_back(reinterpret_cast<std::byte*>(this));
    executor.frame = caller;
    if (scope != nullptr) [[unlikely]]
        return leave_scope();
    std::destroy(storage(), storage_end);
    pop_arguments(arguments);
}

}  // namespace kiv
