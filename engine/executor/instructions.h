// The plain handlers, which define what each instruction does. A handler serves a family of opcodes.
//
// While one runs, frame.current is its instruction and frame.next the following one.
#pragma once

#include "engine/executor/operands.h"

namespace kiv {

using InstructionHandler = void(Frame& frame, const Instruction& instruction);

// expressions.cpp
InstructionHandler op_binary, op_unary, op_cast, op_copy_to_temp, op_free, op_string_init, op_string_add,
    op_fetch_constant, op_echo, op_silence_begin, op_silence_end;

// fetches.cpp
InstructionHandler op_fetch_variable, op_fetch_element, op_fetch_property, op_fetch_element_of_temp,
    op_isset_or_empty, op_unset_variable, op_unset_element;

// assignments.cpp
InstructionHandler op_assign, op_assign_ref, op_compound_assign, op_increment;

// arrays.cpp
InstructionHandler op_array_init, op_array_add_element, op_foreach_start, op_foreach_next;

// control.cpp
InstructionHandler op_nop, op_jump, op_jump_if, op_jump_two_way, op_switch_case, op_switch_free, op_break,
    op_exit, op_ticks, op_declare;

// callees.cpp
InstructionHandler op_call_prepare, op_new, op_jump_if_no_constructor;

// calls.cpp
InstructionHandler op_send_value, op_send_variable, op_send_reference, op_send_call_result, op_call_function,
    op_call_prepared, op_receive_arg, op_return;

// includes.cpp
InstructionHandler op_include_or_eval;

// Runs the instruction at frame.next.
void execute_instruction(Frame& frame);

constexpr bool is_comparison(Opcode opcode) {
    return opcode >= OP_IS_IDENTICAL && opcode <= OP_IS_LESS_OR_EQUAL;
}

// The binary operators that give a number or a boolean for any two numbers.
constexpr bool is_arithmetic(Opcode opcode) {
    return opcode >= OP_ADD && opcode <= OP_BOOL_XOR && opcode != OP_CONCAT;
}

// Whether such an operator gives a result that owns nothing, and reports nothing, for these operands.
bool operator_gives_scalar_quietly(Opcode opcode, const Value& a, const Value& b);

inline bool passes_isset_test(IssetKind kind, const Value& value) {
    return kind == IssetKind::isset ? !value.is_null() : !vorn_value_is_true(value);
}

// The operator behind a binary opcode.
Value apply_operator(Opcode opcode, const Value& a, const Value& b);

// Whether the innermost pending call takes that argument, counted from 1, by reference.
inline bool pending_call_takes_reference(std::uint32_t number) {
    const FunctionRecord* function = executor.pending_calls.back().function;
    return function != nullptr && takes_by_reference(function->arg_types, number);
}

}  // namespace kiv
