// One activation of a function, a file or an eval string.
//
// A frame lies on the executor's own stack, so a call from script to script uses no native stack:
//
//     Frame | slots | a location for each local | storage for each local
//
// A location points at the holder of its local, or at executor.uninitialized while the local is "unbound".
// A function starts without a table of variables: its locals take the storage in the order of their creation,
// and an unbound local does not exist. The first use of a variable by a computed name moves them to a Scope,
// which is where files and eval strings keep theirs from the start. The locations are then a cache of that
// table, and an unbound local has yet to be looked up.
#pragma once

#include "engine/core/bailout.h"
#include "engine/executor/slot.h"
#include "engine/executor/state.h"

namespace kiv {

class Scope;

struct Frame {
    // Far beyond any sound recursion, yet soon enough to stop one whose arguments grow.
    static constexpr std::uint32_t greatest_depth = 50'000;

    // Makes a new frame the running one. Its result goes to `result`, or is dropped if that is null.
    static Frame& enter_function(FunctionRecord& function, std::span<ValueRef> arguments, ValueRef object,
                                 Slot* result);
    static Frame& enter_file(OpArray& code, Slot* result);

    // Ends the running frame: a function's variables are released, and then its arguments.
    void leave();

    // What is left to do for a frame that a bailout passes.
    void abandon();

    const OpArray& code() const { return routine->code; }
    Slot& slot(Operand operand) { return at<Slot>(sizeof(Frame) + operand.number * sizeof(Slot)); }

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
};

// Releases the arguments from `first` up, the last one first.
inline void pop_arguments(ValueRef* first) {
    while (executor.arguments.top() != first) executor.arguments.pop();
}

}  // namespace kiv
