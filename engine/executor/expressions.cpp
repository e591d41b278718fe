// Operators, casts, strings with variables, constants, output and the silence operator.
#include "engine/core/host.h"
#include "engine/executor/constant_names.h"
#include "engine/executor/instructions.h"
#include "engine/value/comparisons.h"
#include "engine/value/conversions.h"
#include "engine/value/operators.h"
#include "engine/value/printing.h"

namespace kiv {

// An opcode without a case of its own is evaluated as less-or-equal, so callers must pass binary
// operators only.
Value apply_operator(Opcode opcode, const Value& a, const Value& b) {
    switch (opcode) {
        case OP_ADD: return vorn_op_add(a, b);
        case OP_SUBTRACT: return vorn_op_subtract(a, b);
        case OP_MULTIPLY: return vorn_op_multiply(a, b);
        case OP_DIVIDE: return vorn_op_divide(a, b);
        case OP_MODULO: return vorn_op_modulo(a, b);
        case OP_SHIFT_LEFT: return vorn_op_shift_left(a, b);
        case OP_SHIFT_RIGHT: return vorn_op_shift_right(a, b);
        case OP_CONCAT: return vorn_op_concat(a, b);
        case OP_BIT_OR: return vorn_op_bit_or(a, b);
        case OP_BIT_AND: return vorn_op_bit_and(a, b);
        case OP_BIT_XOR: return vorn_op_bit_xor(a, b);
        case OP_BOOL_XOR: return vorn_op_bool_xor(a, b);
        case OP_IS_IDENTICAL: return vorn_op_identical(a, b);
        case OP_IS_NOT_IDENTICAL: return vorn_op_not_identical(a, b);
        case OP_IS_EQUAL: return vorn_op_equal(a, b);
        case OP_IS_NOT_EQUAL: return vorn_op_not_equal(a, b);
        case OP_IS_LESS: return vorn_op_less(a, b);
        default: return vorn_op_less_or_equal(a, b);
    }
}

// Decides from the operands alone, before the operator runs. An operand with a table rules it out
// at once, whatever the operator.
bool operator_gives_scalar_quietly(Opcode opcode, const Value& a, const Value& b) {
    if (a.has_table() || b.has_table()) return false;
    // The divisor is tested as a number, so a string that reads as 0 is refused like 0 itself, and
    // so is negative zero, which compares equal to 0.0.
    if (opcode == OP_DIVIDE) return number_reading(b).to_double() != 0.0;
    const bool is_bitwise = opcode == OP_BIT_OR || opcode == OP_BIT_AND || opcode == OP_BIT_XOR;
    // Only a pair of strings is refused here: "ab" | "cd" gives false, while "ab" | 1 gives true.
    return !(is_bitwise && a.is_string() && b.is_string());
}

// The second operand is read first, which shows in the order of notices about string offsets.
void op_binary(Frame& frame, const Instruction& instruction) {
    const Input b(frame, instruction.op2);
    const Input a(frame, instruction.op1);
    put_result(frame, instruction, apply_operator(instruction.opcode, *a, *b));
}

// Other than for OP_BIT_NOT, one comparison serves two opcodes. For OP_BOOL the right side is true
// and the truth of the operand passes through; otherwise it is false and inverts it, so 5 gives
// true == false, which is false.
void op_unary(Frame& frame, const Instruction& instruction) {
    const Input a(frame, instruction.op1);
    if (instruction.opcode == OP_BIT_NOT) return put_result(frame, instruction, vorn_op_bit_not(*a));
    put_result(frame, instruction, vorn_value_is_true(*a) == (instruction.opcode == OP_BOOL));
}

// The conversion changes a local Value in place, which then moves into the result.
void op_cast(Frame& frame, const Instruction& instruction) {
    Value value = Input(frame, instruction.op1).take_contents();
    vorn_value_convert(value, instruction.extended_as<Type>());
    put_result(frame, instruction, std::move(value));
}

void op_copy_to_temp(Frame& frame, const Instruction& instruction) {
    put_result(frame, instruction, Input(frame, instruction.op1).take_contents());
}

void op_free(Frame& frame, const Instruction& instruction) {
    discard(frame, instruction.op1);
}

// Must run before the op_string_add steps that share its result slot, because they append to what
// lies there.
void op_string_init(Frame& frame, const Instruction& instruction) {
    put_result(frame, instruction, String());
}

// The result slot is read as well as written. For "a$b" with $b at 7 it holds "", then "a", then
// "a7".
void op_string_add(Frame& frame, const Instruction& instruction) {
    const Input piece(frame, instruction.op2);
    vorn_op_concat_assign(frame.slot(instruction.result).temporary, *piece);
}

void op_fetch_constant(Frame& frame, const Instruction& instruction) {
    put_result(frame, instruction, value_of_constant(frame.code().literal(instruction.op1).as_string()));
}

// Only print is an expression with a value, which is 1; echo leaves its result slot alone.
void op_echo(Frame& frame, const Instruction& instruction) {
    vorn_print_value(*Input(frame, instruction.op1));
    if (instruction.opcode == OP_PRINT) put_result(frame, instruction, 1);
}

// The old level is kept in the result slot, so silences nest: from level 7, the outer one saves 7
// and the inner one 0, and their ends put back 0 and then 7.
void op_silence_begin(Frame& frame, const Instruction& instruction) {
    put_result(frame, instruction, std::exchange(engine_settings.error_reporting, 0));
}

// The saved level is put back whatever the current one is, so a level set inside the silenced
// expression does not outlast it.
void op_silence_end(Frame& frame, const Instruction& instruction) {
    engine_settings.error_reporting = frame.slot(instruction.op1).temporary.as_long();
}

}  // namespace kiv
