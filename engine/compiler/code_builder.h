// One OpArray under construction: its instructions, slots, literals, jumps and loops.
#pragma once

#include <memory>

#include "engine/compiler/parser_value.h"
#include "engine/core/errors.h"

namespace kiv {

class CodeBuilder {
public:
    // Instructions are stamped with the line that `location` has when they are made.
    explicit CodeBuilder(const SourceLocation& location);

    OpArray& op_array() { return *op_array_; }
    std::shared_ptr<OpArray> finish() &&;

    Instruction make(Opcode opcode, Operand op1 = {}, Operand op2 = {}) const {
        return {.opcode = opcode, .op1 = op1, .op2 = op2, .line = location_->line};
    }

    // The references hold until the next instruction is appended.
    Instruction& append(const Instruction& instruction);
    Instruction& emit(Opcode opcode, Operand op1 = {}, Operand op2 = {});
    Instruction& at(Label label) { return op_array_->instructions[label]; }
    Instruction& last() { return op_array_->instructions.back(); }

    // These two return the result, for which they take a new slot.
    Operand emit_temporary(Opcode opcode, Operand op1 = {}, Operand op2 = {}, std::uint32_t extended = 0);
    Operand emit_variable(Opcode opcode, Operand op1 = {}, Operand op2 = {}, std::uint32_t extended = 0);

    Operand new_slot(OperandKind kind) { return {.kind = kind, .number = op_array_->slot_count++}; }

    Operand constant(Value value);
    Operand newest_constant() const;
    Value& literal(Operand constant) { return op_array_->literals[constant.number]; }

    // Takes back the newest constant, which no instruction has used.
    Value take_constant();

    // The number that the next instruction will get.
    Label here() const { return static_cast<Label>(op_array_->instructions.size()); }

    // The jump is aimed later. It may be chained to an earlier one that will have the same target.
    Label emit_jump(Label chained = no_label);
    Label emit_conditional_jump(Opcode opcode, Operand condition);
    void emit_jump_to(Label target) { emit(OP_JUMP, Operand::immediate(target)); }

    // Aims a jump, and those chained to it, at the next instruction.
    void land(Label jump);

    void open_loop(Operand owned = {}, bool is_foreach = false);

    // The break target is the next instruction, which releases what the loop owns.
    void close_loop(Label continue_target);

    std::uint32_t current_loop() const { return current_loop_; }

    // Before a return: the values of the open switches, then the arrays of the open foreach loops.
    void release_open_loops();

private:
    void release_owned(const LoopEntry& loop);

    std::shared_ptr<OpArray> op_array_;
    const SourceLocation* location_;
    std::uint32_t current_loop_ = no_loop;
};

// The same slot, read by an instruction that is not its last reader.
constexpr Operand kept(Operand operand) {
    operand.is_kept = operand.is_slot();
    return operand;
}

constexpr bool is_same_slot(Operand a, Operand b) {
    return a.is_slot() && b.is_slot() && a.number == b.number;
}

}  // namespace kiv
