// Rewriting instructions into fewer or more telling ones of the same set.
#pragma once

#include <optional>

#include "engine/compiler/op_array.h"

namespace kiv {

// For each instruction: the callee, if it calls a function that exists for good.
using Callees = std::vector<FunctionRecord*>;

// What simplifying looked up in the request, in order, by the literal that names it.
struct Lookups {
    struct Function {
        std::uint32_t name;
        FunctionRecord* found;  // null unless it exists for good
    };
    struct Constant {
        std::uint32_t name;
        std::optional<std::uint32_t> literal;  // that its value became, if it was put in the code
    };

    std::vector<Function> functions;
    std::vector<Constant> constants;
};

// Uses what is known by the time the code first runs: functions, constants, and where jumps end up.
Callees simplify(OpArray& code, Lookups& lookups);

// Calls `visit` with each instruction number that the instruction may jump to.
template <class AnyInstruction, class Visit>
void for_each_target(AnyInstruction& instruction, Visit visit) {
    switch (instruction.opcode) {
        case OP_JUMP: return visit(instruction.op1.number);
        case OP_JUMP_TWO_WAY: visit(instruction.extended_value); [[fallthrough]];
        case OP_JUMP_IF_FALSE:
        case OP_JUMP_IF_TRUE:
        case OP_JUMP_IF_FALSE_STORE:
        case OP_JUMP_IF_TRUE_STORE:
        case OP_JUMP_IF_NO_CONSTRUCTOR:
        case OP_FOREACH_NEXT: return visit(instruction.op2.number);
        default: return;
    }
}

constexpr bool is_branch(Opcode opcode) {
    return opcode == OP_JUMP_IF_FALSE || opcode == OP_JUMP_IF_TRUE || opcode == OP_JUMP_TWO_WAY;
}

// Where the branch at `position` goes on when its operand has that truth.
constexpr std::uint32_t branch_target(const Instruction& branch, std::uint32_t position, bool truth) {
    if (branch.opcode == OP_JUMP_TWO_WAY) return truth ? branch.extended_value : branch.op2.number;
    return truth == (branch.opcode == OP_JUMP_IF_TRUE) ? branch.op2.number : position + 1;
}

// Whether `operand` is the last use of what `producer` gives.
constexpr bool consumes(Operand operand, const Instruction& producer) {
    return operand.is_slot() && !operand.is_kept && operand.kind == producer.result.kind &&
           operand.number == producer.result.number && !producer.result.is_discarded;
}

}  // namespace kiv
