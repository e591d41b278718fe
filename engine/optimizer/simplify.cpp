#include "engine/optimizer/simplify.h"

#include <ranges>

#include "engine/module/constants.h"
#include "engine/optimizer/handlers.h"

namespace kiv {
namespace {

constexpr bool is_send(Opcode opcode) {
    return opcode >= OP_SEND_VALUE && opcode <= OP_SEND_CALL_RESULT;
}

// Whether the instruction does the same with a temporary as with a variable that nobody else holds. Those
// that copy a variable do not, because the copy of an array forgets its cursor.
bool only_reads(const Instruction& user, const Operand& operand, bool returns_reference) {
    if (user.opcode >= OP_ADD && user.opcode <= OP_BOOL) return true;
    if (user.opcode >= OP_ADD_ASSIGN && user.opcode <= OP_BIT_XOR_ASSIGN) return true;
    if (is_fetch(user.opcode) || user.opcode == OP_UNSET_ELEMENT) return &operand == &user.op2;
    if (user.opcode == OP_SEND_CALL_RESULT) return user.extended_as<ArgumentRule>() == ArgumentRule::by_value;
    if (user.opcode == OP_RETURN) return !returns_reference;
    return is_branch(user.opcode) || user.opcode == OP_ECHO || user.opcode == OP_ARRAY_INIT ||
           user.opcode == OP_ARRAY_ADD_ELEMENT;
}

class Simplifier {
public:
    Simplifier(OpArray& code, Lookups& lookups)
        : code_(code), lookups_(lookups), callees_(code.instructions.size()), producers_(code.slot_count) {}

    Callees run() && {
        // From the end, so that a jump that is looked at has been threaded already.
        for (Instruction& instruction : std::views::reverse(code_.instructions))
            thread_short_circuit(instruction);
        for (Instruction& instruction : code_.instructions) {
            resolve_callee(instruction);
            resolve_break(instruction);
            for (Operand* operand : {&instruction.op1, &instruction.op2})
                simplify_operand(instruction, *operand);
            if (instruction.result.is_slot()) producers_[instruction.result.number] = &instruction;
        }
        remove_nops();
        return std::move(callees_);
    }

private:
    FunctionRecord*& callee_of(const Instruction& instruction) {
        return callees_[&instruction - code_.instructions.data()];
    }

    // The boolean of `a && b` is not needed when all that follows is to branch on it.
    void thread_short_circuit(Instruction& jump) const {
        if (jump.opcode != OP_JUMP_IF_FALSE_STORE && jump.opcode != OP_JUMP_IF_TRUE_STORE) return;
        const bool jumps_on = jump.opcode == OP_JUMP_IF_TRUE_STORE;
        bool truth = jumps_on;
        const Instruction* producer = &jump;
        for (std::uint32_t position = jump.op2.number; consumes(code_.instructions[position].op1, *producer);
             ++position) {
            const Instruction& user = code_.instructions[position];
            if (is_branch(user.opcode)) {
                jump.opcode = jumps_on ? OP_JUMP_IF_TRUE : OP_JUMP_IF_FALSE;
                jump.op2.number = branch_target(user, position, truth);
                jump.result = {};
                return;
            }
            if (user.opcode != OP_BOOL && user.opcode != OP_BOOL_NOT) return;
            truth = truth == (user.opcode == OP_BOOL);
            producer = &user;
        }
    }

    FunctionRecord* permanent_function(Operand name) const {
        if (name.kind != OPERAND_CONSTANT || !code_.literal(name).is_string()) return nullptr;
        FunctionRecord* function = vorn_find_function(code_.literal(name).as_string());
        if (function != nullptr && !function->is_permanent()) function = nullptr;
        lookups_.functions.push_back({name.number, function});
        return function;
    }

    // A function that the compiler did not know yet, such as the one that is calling itself, needs no search.
    void resolve_callee(Instruction& instruction) {
        if (instruction.opcode == OP_CALL_FUNCTION) {
            callee_of(instruction) = permanent_function(instruction.op1);
        } else if (instruction.opcode == OP_CALL_PREPARE) {
            const bool is_function = instruction.extended_as<CallKind>() == CallKind::function;
            open_calls_.push_back(
                {is_function ? permanent_function(instruction.op2) : nullptr, instruction.op2});
            if (open_calls_.back().function != nullptr) instruction = {};
        } else if (instruction.opcode == OP_CALL_PREPARED) {
            const OpenCall call = open_calls_.back();
            open_calls_.pop_back();
            if (call.function == nullptr) return;
            instruction.opcode = OP_CALL_FUNCTION;
            instruction.op1 = call.name;
            callee_of(instruction) = call.function;
        } else if (!open_calls_.empty() && open_calls_.back().function != nullptr) {
            resolve_passing(instruction, open_calls_.back().function->arg_types);
        }
    }

    static void resolve_passing(Instruction& instruction, ArgTypeInfo rules) {
        if (is_fetch(instruction.opcode) && fetch_mode(instruction.opcode) == FetchMode::argument) {
            const bool by_reference = takes_by_reference(rules, instruction.extended_value);
            instruction.opcode = fetch_opcode(fetch_kind(instruction.opcode),
                                              by_reference ? FetchMode::write : FetchMode::read);
        } else if (is_send(instruction.opcode) &&
                   instruction.extended_as<ArgumentRule>() == ArgumentRule::ask_callee) {
            const bool by_reference = takes_by_reference(rules, instruction.op2.number);
            instruction.extended_value = static_cast<std::uint32_t>(by_reference ? ArgumentRule::by_reference
                                                                                 : ArgumentRule::by_value);
            if (by_reference && instruction.opcode == OP_SEND_VARIABLE)
                instruction.opcode = OP_SEND_REFERENCE;
        }
    }

    // A break that passes nothing to release is a jump.
    void resolve_break(Instruction& instruction) const {
        if (instruction.opcode != OP_BREAK && instruction.opcode != OP_CONTINUE) return;
        if (instruction.op2.kind != OPERAND_CONSTANT) return;
        std::uint32_t number = instruction.op1.number;
        for (Long left = code_.literal(instruction.op2).to_long(); number != no_loop; --left) {
            const LoopEntry& loop = code_.loops[number];
            if (left <= 1) {
                const std::uint32_t target =
                    instruction.opcode == OP_BREAK ? loop.break_target : loop.continue_target;
                instruction = {
                    .opcode = OP_JUMP, .op1 = Operand::immediate(target), .line = instruction.line};
                return;
            }
            if (loop.owned.is_used()) return;
            number = loop.parent;
        }
    }

    void simplify_operand(Instruction& user, Operand& operand) {
        if (!operand.is_slot()) return;
        Instruction* producer = std::exchange(producers_[operand.number], nullptr);
        // The value of a switch is released in as many places as the switch can be left.
        if (producer == nullptr || operand.is_kept || user.opcode == OP_SWITCH_FREE) return;

        if (std::optional<Value> value = constant_result(*producer)) {
            operand = {.kind = OPERAND_CONSTANT, .number = static_cast<std::uint32_t>(code_.literals.size())};
            code_.literals.push_back(std::move(*value));
            *producer = {};
        } else if (can_be_temporary(*producer, user, operand)) {
            producer->result.kind = operand.kind = OPERAND_TEMPORARY;
            if (user.opcode == OP_SEND_CALL_RESULT) user.opcode = OP_SEND_VALUE;
        } else if (user.opcode == OP_FREE_TEMP &&
                   (producer->opcode == OP_POST_INCREMENT || producer->opcode == OP_POST_DECREMENT)) {
            producer->opcode = producer->opcode == OP_POST_INCREMENT ? OP_PRE_INCREMENT : OP_PRE_DECREMENT;
            producer->extended_value = static_cast<std::uint32_t>(OldValue::dropped);
            producer->result = {.kind = OPERAND_VARIABLE, .is_discarded = true, .number = operand.number};
            user = {};
        }
    }

    // A resource would be kept open by the literal.
    std::optional<Value> constant_result(const Instruction& producer) const {
        if (producer.op1.kind != OPERAND_CONSTANT) return std::nullopt;
        const Value& a = code_.literal(producer.op1);
        if (producer.opcode == OP_FETCH_CONSTANT) {
            std::optional<Value> value = vorn_get_constant(a.as_string());
            if (value && value->is_resource()) value.reset();
            const auto literal = static_cast<std::uint32_t>(code_.literals.size());
            lookups_.constants.push_back(
                {producer.op1.number, value ? std::optional(literal) : std::nullopt});
            return value;
        }
        if (!is_arithmetic(producer.opcode) || producer.op2.kind != OPERAND_CONSTANT) return std::nullopt;
        const Value& b = code_.literal(producer.op2);
        if (!operator_gives_scalar_quietly(producer.opcode, a, b)) return std::nullopt;
        return apply_operator(producer.opcode, a, b);
    }

    // The result of an internal function has no other holder, so it needs a box only if its user wants one.
    bool can_be_temporary(const Instruction& producer, const Instruction& user, const Operand& operand) {
        const FunctionRecord* callee = callee_of(producer);
        if (callee == nullptr || !callee->is_internal()) return false;
        if (only_reads(user, operand, code_.returns_reference)) return true;
        const bool copies =
            user.opcode == OP_ASSIGN || user.opcode == OP_CAST || user.opcode == OP_COPY_TO_TEMP;
        return copies && intrinsic_handler(*callee, {}) != nullptr;
    }

    void remove_nops() {
        std::vector<Instruction>& instructions = code_.instructions;
        std::vector<std::uint32_t> new_position(instructions.size());
        std::uint32_t count = 0;
        for (std::uint32_t position = 0; position < instructions.size(); ++position) {
            new_position[position] = count;
            const Instruction& instruction = instructions[position];
            if (instruction.opcode == OP_NOP ||
                (instruction.opcode == OP_JUMP && instruction.op1.number == position + 1))
                continue;
            callees_[count] = callees_[position];
            instructions[count++] = instruction;
        }
        instructions.resize(count);

        const auto retarget = [&](std::uint32_t& target) { target = new_position[target]; };
        for (Instruction& instruction : instructions) for_each_target(instruction, retarget);
        for (LoopEntry& loop : code_.loops) {
            retarget(loop.break_target);
            retarget(loop.continue_target);
        }
    }

    struct OpenCall {
        FunctionRecord* function;
        Operand name;
    };

    OpArray& code_;
    Lookups& lookups_;
    Callees callees_;
    std::vector<Instruction*> producers_;  // of each slot, until its first use
    std::vector<OpenCall> open_calls_;
};

}  // namespace

Callees simplify(OpArray& code, Lookups& lookups) {
    return Simplifier(code, lookups).run();
}

}  // namespace kiv
