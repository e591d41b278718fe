// The form in which optimised code runs. docs/performance.md has the whole argument; in short:
//
// The instructions are cut into regions, and each region becomes a few steps. All but the last of them only
// look: they borrow Values without locking them and write nothing but scratch registers. The last one makes
// the region's one change, and leaves the frame exactly as the instructions would have. A step that meets
// anything unusual, above all anything to report, calls fall_back before it has changed anything, and the
// plain handlers run the region from its start.
#pragma once

#include <forward_list>

#include "engine/executor/instructions.h"

namespace kiv {

// Where a step finds an operand.
enum class From : std::uint8_t {
    location,   // a pointer to a holder: of a local, or of a member that an earlier step found
    temporary,  // a Value in a slot or a register
    constant,
    variable,  // a Variable in a slot
    anywhere,  // for handlers that are not specialised: one of the above, as the Source says
};

struct Source {
    const Value* constant = nullptr;
    union {
        std::uint32_t offset = 0;  // from the start of the frame
        Long integer;  // a constant's number, if it is an integer: read without following `constant`
    };
    From from = From::constant;
    bool is_kept = false;  // the slot stays filled
};

struct Step;

// Gives the step to go on with, or null to go on with the instruction at executor.frame->next.
using StepHandler = Step*(Frame& frame, Step* step);

struct Step {
    StepHandler* run = nullptr;
    Source a;
    Source b;
    std::uint32_t into = 0;    // the offset of the result, or of the location that is written
    std::uint32_t number = 0;  // each handler says what

    const Instruction* region = nullptr;       // where fall_back starts
    const Instruction* instruction = nullptr;  // the one whose work this is

    Step* if_true = nullptr;
    Step* if_false = nullptr;

    // What a name was found to mean. Functions, classes and constants never go before the request ends.
    FunctionRecord* function = nullptr;
    union {
        ClassEntry* object_class = nullptr;
        ValueRef* constant;
        const HashTable<std::uint32_t>* cases;  // the instruction at which each label's statements start
    };

    // A method call whose objects are of two classes, as in a loop over a base class and one derived from
    // it, keeps the method of the class it met before this one as well.
    ClassEntry* other_class = nullptr;
    FunctionRecord* other_method = nullptr;

    // A call of a function that is there for good keeps, once it has entered it, the callee's routine and the
    // step at which a call with so many arguments starts. Null until then, and for a callee that the call
    // cannot enter without looking at its routine afresh.
    Routine* callee = nullptr;
    Step* callee_entry = nullptr;
};

// The steps of one Routine.
struct FastCode {
    std::vector<Step> steps;
    std::vector<Step*> entries;  // for each instruction: null unless a region starts there
    std::forward_list<ValueRef> constants;
    std::forward_list<HashTable<std::uint32_t>> case_tables;
};

// Null in the middle of a region.
inline Step* next_step(const Frame& frame) {
    return frame.routine->fast_code->entries[frame.next - frame.code().instructions.data()];
}

// The same for a function that a call with so many arguments has just entered, whose parameters are bound.
inline Step* entry_step(const Frame& callee, size_t arguments) {
    const Routine& routine = *callee.routine;
    return routine.fast_code->entries[routine.bound_parameters(arguments) * instructions_per_parameter];
}

// Jumping straight from handler to handler is faster than returning to the loop, but needs a compiler that
// makes the call a jump. So only handlers whose locals have ended use this; the others return their
// successor.
[[gnu::always_inline]] inline Step* proceed(Frame& frame, Step* next) {
#if defined(NDEBUG) && defined(__OPTIMIZE__) && !defined(KIV_SANITIZE)
    return next->run(frame, next);
#else
    static_cast<void>(frame);
    return next;
#endif
}

// The loop looks at the interrupt whenever it gets control.
[[gnu::always_inline]] inline Step* proceed_at(Frame& frame, Step* target) {
    if (vorn_interrupt_requested != 0) [[unlikely]]
        return target;
    return proceed(frame, target);
}

// Whether a comparison holds for operands of one type, by their order. Two integers or two doubles are
// identical when they are equal.
template <Opcode opcode>
constexpr bool holds(int order) {
    if (opcode == OP_IS_LESS) return order < 0;
    if (opcode == OP_IS_LESS_OR_EQUAL) return order <= 0;
    return (order == 0) == (opcode == OP_IS_EQUAL || opcode == OP_IS_IDENTICAL);
}

[[gnu::always_inline]] inline Step* branch(Frame& frame, Step* step, bool truth) {
    if (truth) return proceed_at(frame, step->if_true);
    return proceed_at(frame, step->if_false);
}

[[gnu::cold]] StepHandler fall_back;

// A region of one instruction that has no faster form.
StepHandler run_plain;

}  // namespace kiv
