// Jumps, switch, break and continue, exit, ticks and declarations.
#include "engine/core/host.h"
#include "engine/executor/instructions.h"
#include "engine/value/comparisons.h"
#include "engine/value/printing.h"

namespace kiv {
namespace {

bool take_truth(Frame& frame, Operand operand) {
    return vorn_value_is_true(*Input(frame, operand));
}

// A switch on a string offset reads it once more at its end, with the notice if there is one.
void release_loop_value(Frame& frame, Operand owned) {
    owned.is_kept = false;
    if (owned.kind == OPERAND_VARIABLE && !frame.slot(owned).variable.is_special()) {
        frame.slot(owned).variable.locked() = {};
    } else {
        const Input last_reading(frame, owned);
    }
}

}  // namespace

void op_nop(Frame& /*frame*/, const Instruction& /*instruction*/) {}

void op_jump(Frame& frame, const Instruction& instruction) {
    frame.jump(instruction.op1.number);
}

void op_jump_if(Frame& frame, const Instruction& instruction) {
    const bool jumps_on =
        instruction.opcode == OP_JUMP_IF_TRUE || instruction.opcode == OP_JUMP_IF_TRUE_STORE;
    const bool truth = take_truth(frame, instruction.op1);
    if (instruction.result.is_used()) put_result(frame, instruction, truth);
    if (truth == jumps_on) frame.jump(instruction.op2.number);
}

void op_jump_two_way(Frame& frame, const Instruction& instruction) {
    frame.jump(take_truth(frame, instruction.op1) ? instruction.extended_value : instruction.op2.number);
}

void op_switch_case(Frame& frame, const Instruction& instruction) {
    const Input label(frame, instruction.op2);
    const Input subject(frame, instruction.op1);
    put_result(frame, instruction, vorn_op_equal(*subject, *label));
}

void op_switch_free(Frame& frame, const Instruction& instruction) {
    release_loop_value(frame, instruction.op1);
}

// The value of the last loop is released at its break target, or lives on after a continue.
void op_break(Frame& frame, const Instruction& instruction) {
    const Long levels = Input(frame, instruction.op2)->to_long();
    std::uint32_t number = instruction.op1.number;
    for (Long left = levels; number != no_loop; --left) {
        const LoopEntry& loop = frame.code().loops[number];
        if (left <= 1)
            return frame.jump(instruction.opcode == OP_BREAK ? loop.break_target : loop.continue_target);
        release_loop_value(frame, loop.owned);
        number = loop.parent;
    }
    vorn_fatal_error("Cannot break/continue %d level%s", levels, levels == 1 ? "" : "s");
}

// An integer would be the exit status, which a server has no use for.
void op_exit(Frame& frame, const Instruction& instruction) {
    const Input farewell(frame, instruction.op1);
    if (!farewell->is_long()) vorn_print_value(*farewell);
    vorn_bailout();
}

void op_ticks(Frame& /*frame*/, const Instruction& instruction) {
    const auto interval = instruction.op1.as<Long>();
    if (++executor.ticks_count < interval) return;
    executor.ticks_count = 0;
    if (host.tick != nullptr) host.tick(interval);
}

void op_declare(Frame& frame, const Instruction& instruction) {
    vorn_bind_declaration(frame.code().declarations[instruction.op1.number]);
}

}  // namespace kiv
