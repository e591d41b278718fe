#include "engine/compiler/code_builder.h"

namespace kiv {
namespace {

// Enough for a short function without growing.
constexpr size_t initial_instructions = 24;
constexpr size_t initial_literals = 16;

}  // namespace

CodeBuilder::CodeBuilder(const SourceLocation& location)
    : op_array_(std::make_shared<OpArray>()), location_(&location) {
    op_array_->file_name = location.file;
    op_array_->instructions.reserve(initial_instructions);
    op_array_->literals.reserve(initial_literals);
}

std::shared_ptr<OpArray> CodeBuilder::finish() && {
    op_array_->first_line = op_array_->instructions.front().line;
    return std::move(op_array_);
}

Instruction& CodeBuilder::append(const Instruction& instruction) {
    return op_array_->instructions.emplace_back(instruction);
}

Instruction& CodeBuilder::emit(Opcode opcode, Operand op1, Operand op2) {
    return append(make(opcode, op1, op2));
}

Operand CodeBuilder::emit_temporary(Opcode opcode, Operand op1, Operand op2, std::uint32_t extended) {
    return append({opcode, new_slot(OPERAND_TEMPORARY), op1, op2, extended, location_->line}).result;
}

Operand CodeBuilder::emit_variable(Opcode opcode, Operand op1, Operand op2, std::uint32_t extended) {
    return append({opcode, new_slot(OPERAND_VARIABLE), op1, op2, extended, location_->line}).result;
}

Operand CodeBuilder::constant(Value value) {
    op_array_->literals.push_back(std::move(value));
    return newest_constant();
}

Operand CodeBuilder::newest_constant() const {
    return {.kind = OPERAND_CONSTANT, .number = static_cast<std::uint32_t>(op_array_->literals.size() - 1)};
}

Value CodeBuilder::take_constant() {
    Value value = std::move(op_array_->literals.back());
    op_array_->literals.pop_back();
    return value;
}

// Until it is aimed, a jump has the next one of its chain for a target.
Label CodeBuilder::emit_jump(Label chained) {
    emit_jump_to(chained);
    return here() - 1;
}

Label CodeBuilder::emit_conditional_jump(Opcode opcode, Operand condition) {
    emit(opcode, condition, Operand::immediate(no_label));
    return here() - 1;
}

void CodeBuilder::land(Label jump) {
    while (jump != no_label) {
        Instruction& instruction = at(jump);
        Operand& target = instruction.opcode == OP_JUMP ? instruction.op1 : instruction.op2;
        jump = std::exchange(target.number, here());
    }
}

void CodeBuilder::open_loop(Operand owned, bool is_foreach) {
    std::vector<LoopEntry>& loops = op_array_->loops;
    loops.push_back(
        {.parent = current_loop_, .owned = owned.is_slot() ? owned : Operand{}, .is_foreach = is_foreach});
    current_loop_ = static_cast<std::uint32_t>(loops.size() - 1);
}

void CodeBuilder::close_loop(Label continue_target) {
    LoopEntry& loop = op_array_->loops[current_loop_];
    loop.continue_target = continue_target;
    loop.break_target = here();
    release_owned(loop);
    current_loop_ = loop.parent;
}

void CodeBuilder::release_open_loops() {
    const std::vector<LoopEntry>& loops = op_array_->loops;
    for (const bool is_foreach : {false, true}) {
        for (std::uint32_t open = current_loop_; open != no_loop; open = loops[open].parent) {
            if (loops[open].is_foreach == is_foreach) release_owned(loops[open]);
        }
    }
}

void CodeBuilder::release_owned(const LoopEntry& loop) {
    if (loop.owned.is_used()) emit(OP_SWITCH_FREE, loop.owned).extended_value = loop.is_foreach;
}

}  // namespace kiv
