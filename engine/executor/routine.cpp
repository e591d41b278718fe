/*
 * Turns an OpArray into a Routine by numbering its literal variable names, packing its slots and
 * computing the byte offsets of its frame. The order in the constructor matters: the layout needs
 * the final counts of locals and slots, and the optimiser receives a Routine whose numbers,
 * offsets and direct parameters are already set. routine_of triggers this on first use and keeps
 * the result in the code.
 */
#include "engine/executor/routine.h"

#include "engine/compiler/slot_packing.h"
#include "engine/executor/frame.h"
#include "engine/optimizer/optimizer.h"

namespace kiv {

Routine::Routine(OpArray& compiled) : code(compiled) {
    number_locals();
    // The flag lies in the OpArray, so another Routine over the same code takes the packed
    // slot_count as it is.
    if (!code.slots_packed) {
        code.slot_count = vorn_pack_slots(code.instructions, code.loops, code.slot_count);
        code.slots_packed = true;
    }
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
    // Comes first so that it gets 0, which is this_local. In a function of $a that also uses $b,
    // $a becomes 1 and $b 2; if it uses globals, GLOBALS takes 1 and first_parameter is 2.
    if (!code.function_name.empty()) number_local("this");
    if (code.uses_globals) globals_local = number_local("GLOBALS");
    first_parameter = static_cast<LocalNumber>(local_names.size());
    for (const Instruction& instruction : code.instructions) {
        if (instruction.op1.kind != OPERAND_CONSTANT || !names_active_variable(instruction)) continue;
        const Value& literal = code.literal(instruction.op1);
        if (!literal.is_string()) continue;
        const String name = literal.as_string();
        const KeyView key(name);
        if (key.is_index()) continue;
        if (local_of_literal.empty()) local_of_literal.assign(code.literals.size(), no_local);
        local_of_literal[instruction.op1.number] = number_local(key);
    }
}

// A parameter with the name of an earlier one, of $this or of an auto-global ends the run.
void Routine::count_direct_parameters() {
    // Parameter i must be fetched at instruction 2 * i as local first_parameter + i. For ($a, $a)
    // the second fetch names local 1 where 2 is expected, so only one parameter is direct.
    const auto binds_next_local = [&](const Instruction* fetch) {
        return local_named_by(*fetch) == first_parameter + direct_parameters &&
               (fetch[1].opcode == OP_RECEIVE_ARG || fetch[1].opcode == OP_RECEIVE_ARG_DEFAULT);
    };
    while (binds_next_local(&code.instructions[direct_parameters * instructions_per_parameter]))
        ++direct_parameters;
    has_only_parameters =
        first_parameter == this_local + 1 && local_names.size() == first_parameter + direct_parameters;
}

// The parts follow one another: Frame, slots, one pointer per local, one ValueRef per local. Each
// total is the base of the next part, and registers start at frame_size.
void Routine::lay_out_frame() {
    const size_t locations = checked_size(code.slot_count, sizeof(Slot), sizeof(Frame));
    const size_t storage = checked_size(local_names.size(), sizeof(ValueRef*), locations);
    locations_offset = static_cast<std::uint32_t>(locations);
    storage_offset = static_cast<std::uint32_t>(storage);
    frame_size = static_cast<std::uint32_t>(checked_size(local_names.size(), sizeof(ValueRef), storage));
}

}  // namespace kiv
