// The handlers of steps. Where there is a family of them, a function picks the one for the operands.
//
// Each comment gives the fields that the handler uses. Those marked "looks" change nothing and may stand
// anywhere in a region if their operands are borrowed; the others end their region.
#pragma once

#include "engine/optimizer/step.h"

namespace kiv {

// The result is a temporary at `into`, or is assigned to the location there.
enum class Into { temporary, location };

// arithmetic_steps.cpp

// a (operator) b, for all binary operators but concatenation and the comparisons. Looks, if into a temporary.
StepHandler* arithmetic_handler(const Step& step, Into into);

// For a product into a temporary whose step is followed by `next`, another operator into `into`: the handler
// that does both, when `next` reads the product, or null.
StepHandler* pair_handler(const Step& product, const Step& next, Into into);

// For two products into temporaries whose steps are followed by `next`, which reads the first as its first
// operand and the second as its second: the handler that does all three, or null.
StepHandler* products_handler(const Step& first, const Step& second, const Step& next, Into into);

// The same, for a `next` into a temporary that `tester` compares with a number literal, < or <=, to branch.
StepHandler* tested_products_handler(const Step& first, const Step& second, const Step& next,
                                     const Step& tester);

// For an operation into a temporary whose step is followed by `tester`, which compares the result with an
// integer literal and branches: the handler that does both, or null.
StepHandler* tested_integer_handler(const Step& operation, const Step& tester);

// For an addition, subtraction or multiplication into a temporary whose step is followed by `returner`, which
// returns that temporary: the handler that does both, or null.
StepHandler* returned_arithmetic_handler(const Step& operation, const Step& returner);

// ++ or -- of the location at `into`. The post forms first put a copy in the slot at `number`.
StepHandler* increment_handler(Opcode opcode);

// For the step of `++$x` or `--$x` followed by `tester`, the first step of another region, which compares a
// local with an integer literal and branches: the handler that does both, or null.
StepHandler* increment_and_test_handler(const Step& increment, const Step& tester);

// A cast of a to a number or a boolean, or a call with the argument a of one of the simplest functions. Null
// for any other cast or function. Looks.
StepHandler* cast_handler(Type type, const Source& a);
StepHandler* intrinsic_handler(const FunctionRecord& function, const Source& a);

// Whether the step is that of count() or sizeof() of a local.
bool counts_local(const Step& step);

// branch_steps.cpp. A test is a comparison of a with b, isset or empty of a, or else the truth of a.

StepHandler* branch_handler(const Step& step);

// For a step that counts a local, followed by the test of another local against the count: a handler that
// does both, or null.
StepHandler* counted_test_handler(const Step& count, const Step& test);

// Puts the outcome of a test at `into`. Looks.
StepHandler test_into_temporary;

// Goes to if_true.
StepHandler jump;

// Looks a up among `cases`, and goes to if_false when it is not there. The labels are all integers, if
// `number` is 1, or all strings that are not numeric; any other subject goes on to the next step.
StepHandler select_case;

// member_steps.cpp

// Puts at `into` the location of a's member b, if reading it is all there is to do. Looks.
StepHandler* read_member_handler(const Step& step);

// For the step that reads a row whose element the next step reads, a handler that reads both: null unless
// both are reads of elements that read_member_handler makes quick. Looks.
StepHandler* nested_read_handler(const Step& outer, const Step& inner);

// The same for a member that can be written as it is, without creating or separating anything. Looks.
StepHandler* reach_member_handler(const Step& step);

// The location of the auto-global or the constant that a names. Look.
StepHandler find_global, find_constant;

// Fill the slot at `into` with the Variable that a read fetch gives: of a, or of a's member b.
StepHandler lock, lock_member;

// store_steps.cpp

// Assigns b to the location at `into`.
StepHandler* assign_handler(const Source& b);

// Assigns b to member a of the container at `into`, which the `number` steps before this one have reached.
StepHandler* store_member_handler(const Step& step);

// Copies or moves a to the temporary at `into`.
StepHandler* copy_handler(const Source& a);

// An array literal at `into`: an empty one, or one more element b under the key a, if there is one.
StepHandler begin_array;
StepHandler* add_element_handler(const Source& b);

// Empties the slot a: of an operand that a step borrowed, or of a loop that ends.
StepHandler release_operand, release_loop;

// Binds the local at `into` to the global or static variable that a names.
StepHandler bind_outer_variable;

// Removes member b of the container a.
StepHandler unset_member;

// string_steps.cpp

// a . b
StepHandler* concat_handler(const Step& step, Into into);

// An empty string at `into` with room for `number` bytes, and b appended to the string at `into`.
StepHandler begin_string;
StepHandler* append_handler(const Source& b, Into into);

StepHandler* echo_handler(const Source& a);

// iteration_steps.cpp

// Makes the array at the location a the subject in the slot at `into`.
StepHandler start_foreach;

// Take the next element of a foreach subject a, or of an array at the location a as `list() = each()` does,
// into the local at `into`, and its key into the local at `number`; an offset of 0 skips either. Branch on
// whether there was one.
StepHandler next_of_foreach, next_of_each;

// call_steps.cpp

// Make a call pending: of the function named b, of method b of the object at the location a, or of method b
// of the class named a.
StepHandler prepare_function, prepare_method, prepare_class_method;

// Puts an object of the class named a in the slot at `into` and makes its constructor pending, or goes to
// if_false when there is none.
StepHandler new_object;

// Send argument `number`, which is a. `ends_call_of` is the callee, if that is known and this is its last
// one.
StepHandler* send_handler(const Step& step, const FunctionRecord* ends_call_of);
StepHandler send_reference;

// Calls `function`, or else the pending callee, with `number` arguments. The result goes to the slot at
// `into`, unless that is 0. If `takes_value`, a script function may give it as the Value itself, for a step
// that only reads it: see Slot::put_handed.
StepHandler* call_handler(const Step& step, bool takes_value);

// Sends a by value as the last argument, and calls `function` as call_handler's step does.
StepHandler* send_and_call_handler(const Source& a, bool takes_value);

// Gives the parameter at `into` the default b, unless argument `number` was passed.
StepHandler receive_default;

StepHandler* return_handler(const Source& a, const Routine& routine);

// Whether the step returns its temporary a from a frame whose locals are its parameters.
bool returns_temporary_quickly(const Step& returner);

// What such a step does with a temporary that holds the number: the end of a step that returns what it makes.
Step* return_number(Frame& frame, Long number);

// Copies a, as copy_handler's step does, and returns the copy.
StepHandler* return_copy_handler(const Source& a, const Routine& routine);

}  // namespace kiv
