#include "engine/executor/routine.h"

#include "engine/executor/frame.h"
#include "engine/optimizer/optimizer.h"

namespace kiv {
namespace {

template <class Visit>
void for_each_slot(Instruction& instruction, Visit visit) {
    for (Operand* operand : {&instruction.op1, &instruction.op2, &instruction.result}) {
        if (operand->is_slot()) visit(*operand);
    }
}

// The compiler never reuses a slot. All uses of one lie between its first and its last mention, loops
// included, so slots whose stretches of code do not meet can be one. No result shares with an operand that
// is another slot of the same instruction.
void pack_slots(OpArray& code) {
    constexpr std::uint32_t unplaced = std::numeric_limits<std::uint32_t>::max();
    struct Use {
        const Instruction* last = nullptr;
        std::uint32_t place = unplaced;
    };
    std::vector<Use> uses(code.slot_count);
    for (Instruction& instruction : code.instructions) {
        for_each_slot(instruction, [&](const Operand& slot) { uses[slot.number].last = &instruction; });
    }

    std::vector<std::uint32_t> vacant;
    code.slot_count = 0;
    for (Instruction& instruction : code.instructions) {
        for_each_slot(instruction, [&](const Operand& slot) {
            Use& use = uses[slot.number];
            if (use.place != unplaced) return;
            if (vacant.empty()) vacant.push_back(code.slot_count++);
            use.place = vacant.back();
            vacant.pop_back();
        });
        for_each_slot(instruction, [&](Operand& slot) {
            Use& use = uses[slot.number];
            slot.number = use.place;
            if (use.last != &instruction) return;
            use.last = nullptr;
            vacant.push_back(use.place);
        });
    }
    for (LoopEntry& loop : code.loops) {
        if (loop.owned.is_slot()) loop.owned.number = uses[loop.owned.number].place;
    }
}

}  // namespace

Routine::Routine(OpArray& compiled) : code(compiled) {
    number_locals();
    pack_slots(code);
    lay_out_frame();
    if (!vorn_optimizes_code) return;
    count_direct_parameters();
    fast_code = vorn_optimize(*this);
}

void make_routine(OpArray& code) {
    code.routine = std::make_shared<Routine>(code);
}

LocalNumber Routine::number_local(KeyView name) {
    if (const LocalNumber* known = local_numbers.find(name)) return *known;
    local_names.emplace_back(name);
    return local_numbers.add_absent(name, static_cast<LocalNumber>(local_names.size() - 1));
}

// A name that is an index, as in ${7}, is no local: renumbering a table would change what it means.
void Routine::number_locals() {
    if (!code.function_name.empty()) number_local("this");
    if (code.uses_globals) globals_local = number_local("GLOBALS");
    first_parameter = static_cast<LocalNumber>(local_names.size());
    local_of_literal.assign(code.literals.size(), no_local);
    for (const Instruction& instruction : code.instructions) {
        if (instruction.op1.kind != OPERAND_CONSTANT || !names_active_variable(instruction)) continue;
        const Value& literal = code.literal(instruction.op1);
        if (!literal.is_string()) continue;
        const String name = literal.as_string();
        if (const KeyView key(name); !key.is_index())
            local_of_literal[instruction.op1.number] = number_local(key);
    }
}

// A parameter with the name of an earlier one, of $this or of an auto-global ends the run.
void Routine::count_direct_parameters() {
    const auto binds_next_local = [&](const Instruction* fetch) {
        return local_named_by(*fetch) == first_parameter + direct_parameters &&
               (fetch[1].opcode == OP_RECEIVE_ARG || fetch[1].opcode == OP_RECEIVE_ARG_DEFAULT);
    };
    while (binds_next_local(&code.instructions[direct_parameters * instructions_per_parameter]))
        ++direct_parameters;
    has_only_parameters =
        first_parameter == this_local + 1 && local_names.size() == first_parameter + direct_parameters;
}

void Routine::lay_out_frame() {
    const size_t locations = checked_size(code.slot_count, sizeof(Slot), sizeof(Frame));
    const size_t storage = checked_size(local_names.size(), sizeof(ValueRef*), locations);
    locations_offset = static_cast<std::uint32_t>(locations);
    storage_offset = static_cast<std::uint32_t>(storage);
    frame_size = static_cast<std::uint32_t>(checked_size(local_names.size(), sizeof(ValueRef), storage));
}

}  // namespace kiv
